#pragma once
#include <QString>
#include <functional>
#include <memory>

namespace store {
class DataLock;
}

// The start's steps before the data module opens: the data directory found
// through the alias, locked, created or repaired and upgraded. Every message
// on the way goes through the Prompter.
namespace startup {

struct Data {
    QString dataDir;                         // prepared; empty when the start ends
    int exitCode = 0;                        // the program's end when dataDir is empty
    std::unique_ptr<store::DataLock> lock;   // held for the whole run
};

// beforePrompt runs once, before the first message or question (the splash
// goes out of the way).
Data prepareData(const std::function<void()>& beforePrompt = {});

// Why the data directory's lock could not be taken.
QString lockText(const store::DataLock& lock, const QString& dataDir);

} // namespace startup
