// The library's one ordinary source; its resources come from static_lib.rc.
int rcTestResourcesLibrary() { return 0; }
