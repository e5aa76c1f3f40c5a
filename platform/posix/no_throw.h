// The layer's functions are called from code that expects statuses, not C++
// exceptions: a failed allocation inside one becomes its failure result.
#ifndef ZURUREDU_POSIX_NO_THROW_H
#define ZURUREDU_POSIX_NO_THROW_H

template <typename Result, typename Body>
Result NoThrow(Result onFailure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

#endif  // ZURUREDU_POSIX_NO_THROW_H
