// The Java bridge's natives driven through a stand-in for the Java virtual
// machine's interface: texts outside the Basic Multilingual Plane both ways,
// a null buffer and request, and every way Java can fail the call, each
// leaving no answer block and no local reference behind.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "com_vestrel_orvapi_XMLAPI.h"
#include "foundation/MemoryMgr_Impl_Std.h"

namespace {

// A Java string of the stand-in.
struct FakeString {
    std::u16string units;
};

// The Java side of one test: the StringBuffer's content, the failures to
// play, and what the bridge did.
struct FakeJava {
    std::u16string buffer;
    bool failMethodLookup = false;
    bool failNewString = false;
    bool throwOnAppend = false;
    bool pending = false;  // a Java exception is pending
    int localRefs = 0;     // made minus deleted
    int calls = 0;         // interface functions called
};

FakeJava *g_java = nullptr;
int g_classMarker;
int g_methodMarker;

jsize JNICALL getStringLength(JNIEnv *, jstring s)
{
    ++g_java->calls;
    return static_cast<jsize>(reinterpret_cast<FakeString *>(s)->units.size());
}

void JNICALL getStringRegion(JNIEnv *, jstring s, jsize start, jsize length, jchar *out)
{
    ++g_java->calls;
    std::u16string const &units = reinterpret_cast<FakeString *>(s)->units;
    for (jsize i = 0; i < length; ++i)
        out[i] = units[static_cast<std::size_t>(start + i)];
}

jclass JNICALL getObjectClass(JNIEnv *, jobject)
{
    ++g_java->calls;
    ++g_java->localRefs;
    return reinterpret_cast<jclass>(&g_classMarker);
}

jmethodID JNICALL getMethodID(JNIEnv *, jclass, char const *name, char const *signature)
{
    ++g_java->calls;
    if (g_java->failMethodLookup || std::strcmp(name, "append") != 0 ||
        std::strcmp(signature, "(Ljava/lang/String;)Ljava/lang/StringBuffer;") != 0) {
        g_java->pending = true;  // NoSuchMethodError
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(&g_methodMarker);
}

jstring JNICALL newString(JNIEnv *, jchar const *units, jsize length)
{
    ++g_java->calls;
    if (g_java->failNewString) {
        g_java->pending = true;  // OutOfMemoryError
        return nullptr;
    }
    ++g_java->localRefs;
    return reinterpret_cast<jstring>(new FakeString{std::u16string(units, units + length)});
}

jobject JNICALL callObjectMethodV(JNIEnv *, jobject buffer, jmethodID method, va_list args)
{
    ++g_java->calls;
    EXPECT_EQ(reinterpret_cast<jmethodID>(&g_methodMarker), method);
    jstring text = va_arg(args, jstring);
    if (g_java->throwOnAppend) {
        g_java->pending = true;
        return nullptr;
    }
    g_java->buffer += reinterpret_cast<FakeString *>(text)->units;
    ++g_java->localRefs;
    return buffer;
}

jboolean JNICALL exceptionCheck(JNIEnv *)
{
    return g_java->pending ? JNI_TRUE : JNI_FALSE;
}

void JNICALL deleteLocalRef(JNIEnv *, jobject ref)
{
    --g_java->localRefs;
    if (ref != reinterpret_cast<jobject>(&g_classMarker) && ref != reinterpret_cast<jobject>(&g_java->buffer))
        delete reinterpret_cast<FakeString *>(ref);
}

class XMLAPIBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_java = &java;
        table.GetStringLength = getStringLength;
        table.GetStringRegion = getStringRegion;
        table.GetObjectClass = getObjectClass;
        table.GetMethodID = getMethodID;
        table.NewString = newString;
        table.CallObjectMethodV = callObjectMethodV;
        table.ExceptionCheck = exceptionCheck;
        table.DeleteLocalRef = deleteLocalRef;
        env.functions = &table;
        blocksBefore = MemoryMgr_Impl_Std::getMgr()->outstandingBlocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(0, java.localRefs);
        EXPECT_EQ(blocksBefore, MemoryMgr_Impl_Std::getMgr()->outstandingBlocks()) << "an answer block was kept";
        g_java = nullptr;
    }

    // Runs the request (null: a null string) into the buffer.
    bool run(std::u16string const *request, bool nullBuffer = false)
    {
        FakeString text{request == nullptr ? u"" : *request};
        jobject buffer = nullBuffer ? nullptr : reinterpret_cast<jobject>(&java.buffer);
        return Java_com_vestrel_orvapi_XMLAPI_processCommand(
                   &env, nullptr, request == nullptr ? nullptr : reinterpret_cast<jstring>(&text), buffer) == JNI_TRUE;
    }
    bool run(std::u16string const &request) { return run(&request); }

    static std::u16string request(std::u16string const &command, std::u16string const &body = u"")
    {
        return u"<?xml version='1.0' encoding='utf-8'?><TEQRequest><MsgType>" + command + u"</MsgType>" + body +
               u"</TEQRequest>";
    }

    FakeJava java;
    JNINativeInterface_ table{};
    JNIEnv env{};
    std::size_t blocksBefore = 0;
};

bool contains(std::u16string const &text, std::u16string const &piece)
{
    return text.find(piece) != std::u16string::npos;
}

TEST_F(XMLAPIBridge, TextsOutsideTheBMPCrossBothWays)
{
    // The library is not started: the entry's fault piece echoes the host.
    EXPECT_TRUE(run(request(u"OrvAPI_RemoveProxyEntry",
                            u"<OrvAPI_ProxyEntry pcHostName='h\U0001F600\u00e9'/>"
                            u"<OrvAPI_ProxyEntry pcHostName='lone\xD800'/>")));
    EXPECT_TRUE(contains(java.buffer, u"<OrvAPI_ProxyEntry pcHost=\"h\U0001F600\u00e9\" >")) << java.buffer.size();
    // A surrogate without its partner is no character: it arrives as U+FFFD.
    EXPECT_TRUE(contains(java.buffer, u"<OrvAPI_ProxyEntry pcHost=\"lone\uFFFD\" >"));
}

TEST_F(XMLAPIBridge, AnswersAreAppended)
{
    EXPECT_TRUE(run(request(u"FaultResponse")));
    std::size_t const first = java.buffer.size();
    EXPECT_TRUE(run(request(u"Exit")));  // nothing at all
    EXPECT_EQ(first, java.buffer.size());
    EXPECT_FALSE(run(u"<?xml version='1.0'?><TEQRequest></Bad></TEQRequest>"));  // a document error, still appended
    EXPECT_EQ(0u, java.buffer.find(u"<?xml")) << "the first answer stays first";
    EXPECT_TRUE(contains(java.buffer.substr(first), u"<EchoMsgType>DocumentError</EchoMsgType>"));
}

TEST_F(XMLAPIBridge, NullBufferAndNullRequest)
{
    std::u16string const exit = request(u"Exit");
    EXPECT_FALSE(run(&exit, true));
    EXPECT_EQ(0, java.calls) << "nothing is run without a buffer";
    EXPECT_FALSE(run(nullptr));  // an empty request
    EXPECT_TRUE(contains(java.buffer, u"DocumentError(missing XML header)"));
}

TEST_F(XMLAPIBridge, JavaFailuresEndTheCallWithFalse)
{
    java.failMethodLookup = true;
    EXPECT_FALSE(run(request(u"FaultResponse")));
    EXPECT_TRUE(java.pending);
    java = FakeJava();
    java.failNewString = true;
    EXPECT_FALSE(run(request(u"FaultResponse")));
    java = FakeJava();
    java.throwOnAppend = true;
    EXPECT_FALSE(run(request(u"FaultResponse")));
    EXPECT_TRUE(java.pending) << "the exception stays for the Java caller";
    EXPECT_TRUE(java.buffer.empty());
}

TEST_F(XMLAPIBridge, InitializeCommand)
{
    EXPECT_EQ(JNI_TRUE, Java_com_vestrel_orvapi_XMLAPI_initializeCommand(&env, nullptr));
}

}  // namespace
