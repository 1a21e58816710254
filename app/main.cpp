/*
 * Passes the command line to GemraMain, whose result becomes the exit status.
 */
#include "app/AppMain.h"

int main(int argc, char** argv)
{
    return GemraMain(argc, argv);
}
