#pragma once
#include <QCoreApplication>

// The main window's texts, whichever of its parts shows them, are translated
// in one context, "ORPEX": the English translation keeps one entry per text
// however the window's code is divided. Parts that are no QObject declare the
// same context themselves (Q_DECLARE_TR_FUNCTIONS(ORPEX)).
struct WindowText {
    Q_DECLARE_TR_FUNCTIONS(ORPEX)
};
