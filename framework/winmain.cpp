// The framework's entry point; the program's one CWinApp object does the rest.
#include "winapp.h"

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
