// PrecompiledHeaders - the one source of the targets that build the precompiled standard, {fmt} and
// GoogleTest headers the targets without Qt reuse.
