#pragma once

// The program's start-up sequence and message loop; returns the exit code.
int runVetly(int argc, char* argv[]);

class QCoreApplication;

// Qt's own texts (file choice, standard buttons, edit menus) in Korean, and
// the Korean locale. Without Qt's Korean translation file they stay English
// and the program runs on; gives whether it was found.
bool useKorean(QCoreApplication& app);
