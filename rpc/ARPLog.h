// Trace lines of the asynchronous-response receiver (category Vstl_ConnectionMgr).
#ifndef RPC_ARPLOG_H
#define RPC_ARPLOG_H

// printf-style; written only while the category is traced.
void arpLog(char const *format, ...) __attribute__((format(printf, 1, 2)));

#endif
