// The natives of com.vestrel.orvapi.XMLAPI: Java strings to the XML command
// interface and back. Java strings are UTF-16 and the library's texts UTF-8;
// the bridge converts both ways itself (the JNI's "modified UTF-8" would split
// characters outside the Basic Multilingual Plane into two garbled halves).
// Nothing here ends the virtual machine: a null buffer or request, a failing
// lookup and an exception raised by Java all end the call with false (an
// exception stays pending for the Java caller), and everything obtained is
// released on every path.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "com_vestrel_orvapi_XMLAPI.h"
#include "foundation/UnicodeText.h"

namespace {

struct LibraryRelease {
    void operator()(char *block) const { orvFreeObject(block); }
};

// Deletes a local reference when the call ends.
class LocalRef {
public:
    LocalRef(JNIEnv *env, jobject ref) : m_env(env), m_ref(ref) {}
    ~LocalRef()
    {
        if (m_ref != nullptr)
            m_env->DeleteLocalRef(m_ref);
    }
    LocalRef(LocalRef const &) = delete;
    LocalRef &operator=(LocalRef const &) = delete;
    jobject get() const { return m_ref; }

private:
    JNIEnv *m_env;
    jobject m_ref;
};

// The request as UTF-8; false when Java raised an exception reading it. The
// string is read a slice at a time, so the request is held once more in
// UTF-8 and never whole in a second UTF-16 copy.
bool requestText(JNIEnv *env, jstring request, std::string &text)
{
    if (request == nullptr)
        return true;
    jsize const length = env->GetStringLength(request);
    if (env->ExceptionCheck() || length < 0)
        return false;
    text.reserve(static_cast<std::size_t>(length));
    jsize constexpr kSlice = 8192;
    jchar units[kSlice];
    for (jsize at = 0; at < length;) {
        jsize n = length - at < kSlice ? length - at : kSlice;
        env->GetStringRegion(request, at, n, units);
        if (env->ExceptionCheck())
            return false;
        // A surrogate pair cut by the slice's end is read whole with the next.
        if (at + n < length && n > 1 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF)
            --n;
        utf::appendUtf8FromUtf16(text, units, static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// Appends the UTF-8 answer to the buffer through StringBuffer.append(String).
bool appendAnswer(JNIEnv *env, jobject buffer, char const *answer)
{
    std::vector<jchar> units;
    utf::appendUtf16FromUtf8(units, answer, std::strlen(answer));
    LocalRef type(env, env->GetObjectClass(buffer));
    if (type.get() == nullptr)
        return false;
    jmethodID append = env->GetMethodID(static_cast<jclass>(type.get()), "append",
                                        "(Ljava/lang/String;)Ljava/lang/StringBuffer;");
    if (append == nullptr)
        return false;
    static jchar const none = 0;
    LocalRef text(env, env->NewString(units.empty() ? &none : units.data(), static_cast<jsize>(units.size())));
    if (text.get() == nullptr)
        return false;
    LocalRef returned(env, env->CallObjectMethod(buffer, append, text.get()));
    return !env->ExceptionCheck();
}

}  // namespace

extern "C" JNIEXPORT jboolean JNICALL Java_com_vestrel_orvapi_XMLAPI_processCommand(JNIEnv *env, jobject,
                                                                                     jstring request, jobject response)
{
    try {
        if (response == nullptr)
            return JNI_FALSE;
        std::string text;
        if (!requestText(env, request, text))
            return JNI_FALSE;
        char *answer = nullptr;
        bool const ok = processCommand(&text[0], &answer);
        std::unique_ptr<char, LibraryRelease> owned(answer);
        if (answer == nullptr)
            return JNI_FALSE;
        if (!appendAnswer(env, response, answer))
            return JNI_FALSE;
        return ok ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        // No C++ exception crosses into the virtual machine.
        return JNI_FALSE;
    }
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_vestrel_orvapi_XMLAPI_initializeCommand(JNIEnv *, jobject)
{
    return initializeCommand() ? JNI_TRUE : JNI_FALSE;
}
