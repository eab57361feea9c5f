#pragma once

// What the history scroll bar marks: rows of the table it scrolls (in the
// program, the records with a limit violation), read at every paint.
class KMarkRowsInterface
{
public:
    virtual ~KMarkRowsInterface() = default;

    virtual int MarkCount() const = 0;
    // The table row of mark i, 0 <= i < MarkCount().
    virtual int MarkRow(int i) const = 0;
    // True while MarkRow never goes down as i goes up (the usual case), so
    // the scroll bar may skip marks that share a pixel row.
    virtual bool MarkRowsAscending() const = 0;
};
