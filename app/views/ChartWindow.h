#pragma once
#include <algorithm>
#include <cmath>
#include <utility>

// How the main chart's time window follows the data. A window is a pair
// (lower, upper) in seconds; its width never changes here.
namespace ChartWindow {

using Range = std::pair<double, double>;

// The window that puts time t at 95 % of its width, held at 0 on the left.
inline Range NewestAt95(double t, Range window)
{
    const double w = window.second - window.first;
    double upper = t + 0.05 * w;
    double lower = upper - w;
    if (lower < 0) {
        lower = 0;
        upper = w;
    }
    return {lower, upper};
}

// A new sample at time t: once t has passed 95 % of the window, the window
// moves so that t stays there. A sample outside the window (the user panned
// away) moves nothing.
inline Range Follow(double t, Range window)
{
    const double w = window.second - window.first;
    if (window.first <= t && t <= window.second && t > window.first + 0.95 * w)
        return NewestAt95(t, window);
    return window;
}

// The window that shows t: unchanged when t is inside, else centred on t
// (lower bound in whole seconds, never below 0), same width.
inline Range BringIntoView(Range window, double t)
{
    if (t >= window.first && t <= window.second)
        return window;
    const double w = window.second - window.first;
    const double lower = std::max(0.0, std::trunc(t - w / 2));
    return {lower, lower + w};
}

// The window for the history table's scroll position: value is the first
// visible row, maximum the scroll bar's maximum, t1 the time of record
// value + 1 and tn that of the newest record. The window is centred on t1 on
// whole seconds; the bottom of the table (or a window that reaches the newest
// record) puts the newest record at 95 %, the top starts at 0.
inline Range ForScrollPosition(int value, int maximum, double t1, double tn, Range window)
{
    const double w = window.second - window.first;
    const double lower = std::max(0.0, std::trunc(t1 - w / 2));
    const double upper = lower + w;
    if (lower <= tn && tn <= upper)
        return NewestAt95(tn, window);
    if (value == 0)
        return {0.0, w};
    if (value == maximum)
        return NewestAt95(tn, window);
    return {lower, upper};
}

} // namespace ChartWindow
