#pragma once
// The numbers in use for one base of a canvas's numbered names, kept as runs of consecutive
// numbers, so that the smallest free number is found at once however the numbers lie (a
// single "rectangle100000" beside thousands of pasted rectangles must not make each new
// rectangle walk all the numbers before it).

#include <iterator>
#include <map>
#include <set>

class PMNumberRuns {
public:
    // Adds a number (from 1); adding one already in use changes nothing.
    void insert(int n) {
        auto next = runs_.upper_bound(n);
        if (next != runs_.begin()) {
            auto previous = std::prev(next);
            if (previous->second >= n)
                return;
            if (previous->second == n - 1) {
                previous->second = n;
                if (next != runs_.end() && next->first - 1 == n) {
                    previous->second = next->second;
                    runs_.erase(next);
                }
                return;
            }
        }
        if (next != runs_.end() && next->first - 1 == n) {
            const int last = next->second;
            runs_.erase(next);
            runs_.emplace(n, last);
            return;
        }
        runs_.emplace(n, n);
    }

    void erase(int n) {
        auto next = runs_.upper_bound(n);
        if (next == runs_.begin())
            return;
        auto run = std::prev(next);
        const int first = run->first, last = run->second;
        if (last < n)
            return;
        runs_.erase(run);
        if (first < n)
            runs_.emplace(first, n - 1);
        if (n < last)
            runs_.emplace(n + 1, last);
    }

    // The smallest number from 1 not in use.
    int smallestFree() const {
        if (runs_.empty() || runs_.begin()->first != 1)
            return 1;
        return runs_.begin()->second + 1;
    }

    bool empty() const { return runs_.empty(); }

    std::set<int> numbers() const {
        std::set<int> out;
        for (const auto& [first, last] : runs_)
            for (long long n = first; n <= last; ++n)
                out.insert(int(n));
        return out;
    }

private:
    std::map<int, int> runs_; // first number of a run -> its last; runs neither overlap nor touch
};
