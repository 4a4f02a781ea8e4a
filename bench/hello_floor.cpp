// The floor for the hello benchmark: a static binary that writes hello and ends.
#include <unistd.h>

int main() { return ::write(STDOUT_FILENO, "hello\n", 6) == 6 ? 0 : 1; }
