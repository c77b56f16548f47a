#pragma once
// Every top-level window the program shows over its main window stands in front, where the user
// can see it and act on it (see platform/windowfront.h for the rule): installed once the main
// window exists, with the main window as the base and its main panel as the place on which
// message boxes and file dialogs are centred.
void KeepWindowsInFrontOfMainWindow();
