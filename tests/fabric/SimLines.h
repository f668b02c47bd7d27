// Reading the scenario lines that extensions keep in Switch::extraLines:
// the lines of one keyword, their "key=value" words, numbers and WWNs.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SimModel.h"

namespace fabricsim {

// The lines of the switch that begin with the keyword, in order.
inline std::vector<const std::vector<std::string>*> linesOf(const Switch& sw, const std::string& keyword) {
    std::vector<const std::vector<std::string>*> out;
    for (const auto& l : sw.extraLines)
        if (!l.empty() && l[0] == keyword) out.push_back(&l);
    return out;
}

// The value of "key=value" among the words from 'from' on; 'dflt' when absent.
inline std::string wordValue(const std::vector<std::string>& w, size_t from, const std::string& key,
                             const std::string& dflt = std::string()) {
    for (size_t i = from; i < w.size(); ++i)
        if (w[i].compare(0, key.size() + 1, key + "=") == 0) return w[i].substr(key.size() + 1);
    return dflt;
}

inline long long wordNumber(const std::vector<std::string>& w, size_t from, const std::string& key, long long dflt) {
    long long v = dflt;
    std::string text = wordValue(w, from, key);
    if (!text.empty() && !parseInt(text, INT64_MIN / 2, INT64_MAX / 2, v)) v = dflt;
    return v;
}

// Checks that every word from 'from' on is "key=value" with a known key
// whose value is a number within lo..hi (keys of 'numbers') or any text.
inline bool checkWords(const std::vector<std::string>& w, size_t from, const std::vector<std::string>& numbers,
                       const std::vector<std::string>& texts, long long lo, long long hi, std::string& error) {
    for (size_t i = from; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        std::string key = eq == std::string::npos ? w[i] : w[i].substr(0, eq);
        bool number = false, text = false;
        for (const auto& k : numbers) number = number || k == key;
        for (const auto& k : texts) text = text || k == key;
        long long v = 0;
        if (eq == std::string::npos || (!number && !text) || (number && !parseInt(w[i].substr(eq + 1), lo, hi, v))) {
            error = "bad word '" + w[i] + "' in '" + w[0] + "' line";
            return false;
        }
    }
    return true;
}

inline bool wwnWord(const std::string& text, Wwn& out, const std::string& keyword, std::string& error) {
    if (Wwn::parse(text, out)) return true;
    error = "bad WWN '" + text + "' in '" + keyword + "' line";
    return false;
}

// Copies at most size bytes of the text into a fixed field (no NUL needed).
inline void putFixed(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

}  // namespace fabricsim
