// QtPrecompiledHeaders - the one source of the target that builds the precompiled Qt headers
// every Qt target of the build reuses.
