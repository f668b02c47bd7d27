// The test every trace call makes before it forms any text: while no category
// is traced (the usual case) it is one relaxed load, with no lock and no call.
#ifndef FOUNDATION_TRACEGATE_H
#define FOUNDATION_TRACEGATE_H

#include <atomic>
#include <cstdint>

// The library's tracing categories; `Vstl_All` stands for all eight of them and
// is expanded by the exported tracing calls, never passed to the manager.
inline constexpr char const Vstl_Discovery[] = "Vstl_Discovery";
inline constexpr char const Vstl_Zoning[] = "Vstl_Zoning";
inline constexpr char const Vstl_ConnectionMgr[] = "Vstl_ConnectionMgr";
inline constexpr char const Vstl_Session[] = "Vstl_Session";
inline constexpr char const Vstl_API_State[] = "Vstl_API_State";
inline constexpr char const Vstl_API_XML[] = "Vstl_API_XML";
inline constexpr char const Vstl_Eventing[] = "Vstl_Eventing";
inline constexpr char const Vstl_Ext_API[] = "Vstl_Ext_API";
inline constexpr char const Vstl_All[] = "Vstl_All";

class TraceGate {
public:
    // False while no logger of that category can exist. True may still find no
    // logger (the category may be turned off meanwhile).
    static bool open(char const *category)
    {
        uint32_t traced = s_traced.load(std::memory_order_relaxed);
        return traced != 0 && openFor(traced, category);
    }

private:
    friend class LogManager;
    static bool openFor(uint32_t traced, char const *category);
    // One bit per category of the library that has a logger, and one for any
    // other name; written by the log manager under its lock.
    static inline std::atomic<uint32_t> s_traced{0};
};

#endif
