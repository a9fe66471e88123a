// The reference for a second start: a program that loads the same shared libraries as corvo, the
// same way, and then does nothing: linked like corvo (the dynamic loader maps and relocates those at
// start-up), and opening the one library a second start opens on first use (libcurl, for the
// configuration's request) with the same flags. What a start costs beyond it is the app's own work.
#include <dlfcn.h>

#include <cstdio>

int main() {
    if (!::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "launch_reference: %s\n", ::dlerror());
        return 1;
    }
    return 0;
}
