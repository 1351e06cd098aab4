// Defines one global integer, initialised to zero, with no logic around it.
int tv_shell_anchor = 0;
