#pragma once

// Level of a status message; the same numbers travel in the dialogs' status
// signals and in the pages' status messages. Any other value shows black.
enum StatusBarMsgColor {
    MsgColorBlack = 0,
    MsgColorGreen = 1,
    MsgColorBlue = 2,
    MsgColorRed = 3,
};
