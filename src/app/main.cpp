#include "frame/Application.h"
#include "web/uDspWeb.h"

int main(int argc, char* argv[])
{
    prepareWebEngine();
    installDspWebOpener();
    return runVetly(argc, argv);
}
