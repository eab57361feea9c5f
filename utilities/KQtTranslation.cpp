#include "KQtTranslation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

namespace KQtTranslation {

namespace {

// Qt's widgets take their texts from the qtbase catalogue.
const char* const kCatalogue = "qtbase_zh_CN";

enum class State { NotRead, Read, Missing };

struct Chinese
{
    // Lives as long as the process, as the translators of the window do.
    QTranslator* translator = new QTranslator;
    State state = State::NotRead;
};

Chinese& TheChinese()
{
    static Chinese chinese;
    return chinese;
}

// The translation, read on the first switch to Chinese; null when it cannot
// be read.
QTranslator* ReadChinese()
{
    Chinese& chinese = TheChinese();
    if (chinese.state == State::NotRead) {
        const QString strFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        const bool bRead = chinese.translator->load(QString::fromLatin1(kCatalogue), strFolder);
        chinese.state = bRead ? State::Read : State::Missing;
        if (!bRead)
            qWarning().noquote() << QStringLiteral("Qt's Chinese translation %1 not found in %2")
                                        .arg(QString::fromLatin1(kCatalogue), strFolder);
    }
    return chinese.state == State::Read ? chinese.translator : nullptr;
}

} // namespace

bool Follow(int iLanguageIndex)
{
    if (iLanguageIndex == 1) {
        if (TheChinese().state == State::Read)
            QCoreApplication::removeTranslator(TheChinese().translator);
        return true;
    }
    if (iLanguageIndex != 0)
        return true;
    QTranslator* translator = ReadChinese();
    return translator && QCoreApplication::installTranslator(translator);
}

} // namespace KQtTranslation
