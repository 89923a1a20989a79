// Another program that holds the clipboard open: opens it, says "held" on its standard output
// and keeps it until its standard input ends.
#include <cstdio>

#include <windows.h>

int main()
{
    if (!OpenClipboard(nullptr)) {
        std::fprintf(stderr, "cannot open the clipboard: error %lu\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    CloseClipboard();
    return 0;
}
