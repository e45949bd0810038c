#pragma once

// The program's start-up sequence and message loop; returns the exit code.
int runVetly(int argc, char* argv[]);
