// The port words of SimPortWords.h.
#include "SimPortWords.h"

#include <cstring>
#include <sstream>
#include <string>

#include "SimState.h"

namespace fabricsim {

namespace {

// Turns the words in a port's props into reply data. One entry point appends to a list of attached
// ports; the other overwrites record fields, and since an absent word leaves its field alone, the
// caller's values must be in the record beforehand. Malformed words raise no error here.
std::vector<std::string> splitAt(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, sep))
        if (!item.empty()) out.push_back(item);
    return out;
}

// A number word of the port, when present and numeric.
template <class T>
void number(const Port& p, const char* key, T& field) {
    std::string text = propText(p.props, key);
    if (text.empty()) return;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    // Base 0 reads 0x10 as 16 and 010 as 8. The whole text must be numeric, so "12km" leaves the
    // field as it was.
    if (end != nullptr && *end == '\0') field = static_cast<T>(v);
}

// A text word copied into a fixed field, filling it without a NUL when the
// text is as long as the field.
void fixedText(const Port& p, const char* key, char* field, size_t size) {
    auto it = p.props.find(key);
    // Only an absent word keeps the old content; a word with an empty text clears the field,
    // unlike in number.
    if (it == p.props.end()) return;
    std::memset(field, 0, size);
    std::memcpy(field, it->second.data(), std::min(it->second.size(), size));
}

}  // namespace

void appendAttachedWords(const Port& port, std::vector<std::pair<Wwn, uint32_t>>& items) {
    for (const std::string& entry : splitAt(propText(port.props, "attached"), ',')) {
        size_t slash = entry.find('/');
        Wwn w;
        // An entry without a slash or with a bad WWN is skipped and the rest still count.
        if (slash == std::string::npos || !Wwn::parse(entry.substr(0, slash), w)) continue;
        items.push_back({w, static_cast<uint32_t>(std::strtoul(entry.c_str() + slash + 1, nullptr, 0))});
    }
}

void applyPortInfoWords(const Port& p, ms_gport_ng_msg& m) {
    number(p, "state-code", m.state);
    number(p, "status", m.status);
    number(p, "phys-state", m.phys_state);
    number(p, "type-code", m.port_type);
    number(p, "link-distance", m.link_distance);
    number(p, "route-cost", m.tx_route_cost);
    number(p, "gbic", m.gbic_type);
    number(p, "cos", m.class_of_service);
    number(p, "trunk-master", m.trunk_master);
    number(p, "ql", m.ql_port_enabled);
    number(p, "cfg", m.port_cfg);
    number(p, "seg-version", m.seg_version);
    number(p, "seg1", m.seg_reason1);
    number(p, "seg2", m.seg_reason2);
    fixedText(p, "gbic-serial", m.gbic_serial, sizeof m.gbic_serial);
    fixedText(p, "gbic-mfg", m.gbic_mfg, sizeof m.gbic_mfg);
    fixedText(p, "name", m.port_name, sizeof m.port_name);
    std::vector<std::string> sfp = splitAt(propText(p.props, "sfp"), ',');
    int* readings[] = {&m.sfp_temp, &m.sfp_rx_power, &m.sfp_tx_power, &m.sfp_current, &m.sfp_voltage};
    // Readings are assigned by position: "30,5" sets the temperature and receive power and leaves
    // the other three. Because splitAt drops empty items, a gap moves later readings forward.
    for (size_t i = 0; i < sfp.size() && i < 5; ++i) *readings[i] = static_cast<int>(std::strtol(sfp[i].c_str(), nullptr, 0));
}

}  // namespace fabricsim
