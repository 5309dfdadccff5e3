// QtFreeGuard - included first into every file of a rules/ library and its tests, so that any Qt
// header fails to compile there: every Qt header defines or uses these macros.
#pragma once

#pragma GCC poison QT_VERSION_CHECK QT_BEGIN_NAMESPACE
