#pragma once
// The program's start and run, callable from main() and from tests.

int GemraMain(int argc, char** argv);
