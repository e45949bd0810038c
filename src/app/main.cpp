#include "frame/Application.h"

int main(int argc, char* argv[])
{
    return runVetly(argc, argv);
}
