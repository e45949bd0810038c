/*
 * A migration run returns its own code before any web setup; otherwise that setup precedes
 * runVetly.
 */
#include "dataio/ui/uMigrate.h"
#include "frame/Application.h"
#include "web/uDspWeb.h"

int main(int argc, char* argv[])
{
    if (const std::optional<int> code = runMigrateOption(argc, argv))
        return *code;
    prepareWebEngine();
    installDspWebOpener();
    return runVetly(argc, argv);
}
