#pragma once

// Qt's own texts (the standard buttons of message boxes and dialogs, file
// choosers, the edit fields' context menus) in the program's language. The
// program's texts are Chinese and Qt's are English, so Chinese needs Qt's
// Chinese translation, read from the Qt translation files of the system
// (QLibraryInfo::TranslationsPath; Debian's package qttranslations5-l10n).
namespace KQtTranslation {

// The language index as the language switch takes it: 0 Chinese installs
// Qt's Chinese translation, 1 English removes it, any other index leaves it
// as it is. False when Chinese was asked for and the translation could not be
// read (said in the log once); Qt's texts then stay English.
bool Follow(int iLanguageIndex);

} // namespace KQtTranslation
