// optiloom-cli: the page generator and the settings file for scripts and batch builds.
#include <cstdio>

int main() {
    std::puts("optiloom-cli " OPTILOOM_VERSION);
    return 0;
}
