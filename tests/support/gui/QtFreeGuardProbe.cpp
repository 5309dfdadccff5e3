// QtFreeGuardProbe - a file of a rules/ library that includes Qt. It is never built: a test
// compiles it with the guard of the rules/ libraries and expects the compiler to refuse it.
#include <QtCore/QString>

int probe() { return QString().size(); }
