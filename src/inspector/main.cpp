/*
 * Initialises the platform, then runs the inspector without the program name.
 */
#include "inspector/inspector_run.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    grelvin::initPlatform();
    return grelvin::inspector::runInspector(argc - 1, argv + 1);
}
