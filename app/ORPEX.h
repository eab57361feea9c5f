#pragma once
#include <QMainWindow>

#include "ui_ORPEX.h"

// The program's main window: tool bar, current-value table, main chart with
// five previews, history tables and status bar, laid out by its form.
class ORPEX : public QMainWindow
{
    Q_OBJECT
public:
    explicit ORPEX(QWidget* parent = nullptr);
    ~ORPEX() override;

private:
    Ui_ORPEXClass ui;
};
