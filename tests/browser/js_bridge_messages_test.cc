// Reading the bridge's process messages: a render process is not trusted, so
// a list of the wrong length, with a wrong type or a negative id is refused.
#include "browser/js_bridge_messages.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace pux_comp {
namespace {

using Fill = std::function<void(CefRefPtr<CefListValue>)>;

// Lets a case build a list of whatever shape it needs; a fill that does nothing leaves it empty.
CefRefPtr<CefListValue> List(const Fill& fill) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  fill(list);
  return list;
}

TEST(JsBridgeMessages, TheNotFoundAnswerIsFixed) {
  EXPECT_EQ(38u, std::string(kFunctionNotFoundJson).size());
  EXPECT_EQ("{\"message\":\"Function does not exist.\"}", std::string(kFunctionNotFoundJson));
}

// Feeds what each Make function builds to its Read function, so the pair must agree on the order
// and type of the arguments. A change to one side alone fails here.
TEST(JsBridgeMessages, BuiltMessagesReadBack) {
  CallCppFunctionArgs call;
  ASSERT_TRUE(ReadCallCppFunction(
      MakeCallCppFunction({"open", "{\"a\":1}", 2147483647})->GetArgumentList(), &call));
  EXPECT_EQ("open", call.function_name.ToString());
  EXPECT_EQ("{\"a\":1}", call.params.ToString());
  // The largest int is still a valid id; only negative ones are out of range.
  EXPECT_EQ(2147483647, call.js_callback_id);

  ExecuteJsCallbackArgs answer;
  ASSERT_TRUE(ReadExecuteJsCallback(
      MakeExecuteJsCallback({3, true, kFunctionNotFoundJson})->GetArgumentList(), &answer));
  EXPECT_EQ(3, answer.js_callback_id);
  EXPECT_TRUE(answer.has_error);
  EXPECT_EQ(kFunctionNotFoundJson, answer.result.ToString());

  CallJsFunctionArgs page_call;
  ASSERT_TRUE(
      ReadCallJsFunction(MakeCallJsFunction({"f", "[]", 4, -1})->GetArgumentList(), &page_call));
  EXPECT_EQ(4, page_call.cpp_callback_id);
  // A frame id of -1 is read back as it is, unlike a JS callback id, which is refused when
  // negative.
  EXPECT_EQ(-1, page_call.frame_id);

  ExecuteCppCallbackArgs result;
  ASSERT_TRUE(
      ReadExecuteCppCallback(MakeExecuteCppCallback({"{}", 5})->GetArgumentList(), &result));
  EXPECT_EQ(5, result.cpp_callback_id);

  // Starts as false so that the true below can only have come from the message.
  bool editable = false;
  ASSERT_TRUE(ReadFocusedNodeChanged(MakeFocusedNodeChanged(true)->GetArgumentList(), &editable));
  EXPECT_TRUE(editable);
}

struct MalformedCall {
  const char* what;
  Fill fill;
};

// A valid list is exactly a string name, string parameters and a non-negative int id. The cases
// break the length, a type or the range, and `what` tells in a failure which one got through.
TEST(JsBridgeMessages, MalformedCallsAreRefused) {
  const MalformedCall cases[] = {
      {"empty", [](CefRefPtr<CefListValue>) {}},
      {"two arguments",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
       }},
      {"four arguments",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         l->SetInt(2, 1);
         l->SetInt(3, 1);
       }},
      {"name not a string",
       [](CefRefPtr<CefListValue> l) {
         l->SetInt(0, 1);
         l->SetString(1, "{}");
         l->SetInt(2, 1);
       }},
      {"parameters null",
       [](CefRefPtr<CefListValue> l) {
         // Index 1 is skipped on purpose: setting index 2 stretches the list to three entries and
         // leaves a null in the gap, so the length is right and only the type is wrong.
         l->SetString(0, "f");
         l->SetInt(2, 1);
       }},
      {"id a string",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         l->SetString(2, "1");
       }},
      {"huge id as a double",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         // The type alone refuses this, so 1e18 is never converted to an int, which could not hold
         // it.
         l->SetDouble(2, 1e18);
       }},
      {"negative id",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         // Spells the smallest int, because 2147483648 does not fit in an int and so cannot simply
         // be negated.
         l->SetInt(2, -2147483647 - 1);
       }},
      {"id a bool",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         l->SetBool(2, true);
       }},
  };
  for (const MalformedCall& c : cases) {
    CallCppFunctionArgs args;
    EXPECT_FALSE(ReadCallCppFunction(List(c.fill), &args)) << c.what;
  }
  // A missing list is refused like a malformed one and must not be dereferenced.
  CallCppFunctionArgs args;
  EXPECT_FALSE(ReadCallCppFunction(nullptr, &args));
}

// Gives the other readers lists that are close to valid, so that each refusal has one cause.
TEST(JsBridgeMessages, OtherMalformedListsAreRefused) {
  ExecuteJsCallbackArgs answer;
  EXPECT_FALSE(ReadExecuteJsCallback(List([](CefRefPtr<CefListValue> l) {
                                       l->SetInt(0, 1);
                                       // The flag must be a real bool; 1 is not converted to true.
                                       l->SetInt(1, 1);  // has error as an int
                                       l->SetString(2, "{}");
                                     }),
                                     &answer));
  EXPECT_FALSE(ReadExecuteJsCallback(List([](CefRefPtr<CefListValue> l) {
                                       // The flag and the result are valid here, which leaves the
                                       // negative id as the reason for the refusal.
                                       l->SetInt(0, -1);
                                       l->SetBool(1, true);
                                       l->SetString(2, "{}");
                                     }),
                                     &answer));
  CallJsFunctionArgs page_call;
  EXPECT_FALSE(ReadCallJsFunction(List([](CefRefPtr<CefListValue> l) {
                                    l->SetString(0, "f");
                                    l->SetString(1, "{}");
                                    l->SetInt(2, 1);
                                    // The first three arguments are valid; a fractional number is
                                    // not cut down to a frame id of 1.
                                    l->SetDouble(3, 1.5);  // frame id
                                  }),
                                  &page_call));
  ExecuteCppCallbackArgs result;
  EXPECT_FALSE(ReadExecuteCppCallback(List([](CefRefPtr<CefListValue> l) {
                                        // The count and the set of types are right, but position
                                        // matters: the result string comes first and the id
                                        // second.
                                        l->SetInt(0, 1);  // swapped
                                        l->SetString(1, "{}");
                                      }),
                                      &result));
  // Starts as true, so a reader that wrote false before refusing either of the next two lists
  // would be caught by the last check.
  bool editable = true;
  EXPECT_FALSE(
      ReadFocusedNodeChanged(List([](CefRefPtr<CefListValue> l) { l->SetInt(0, 1); }), &editable));
  EXPECT_FALSE(ReadFocusedNodeChanged(List([](CefRefPtr<CefListValue>) {}), &editable));
  EXPECT_TRUE(editable);  // untouched by a refused list
}

}  // namespace
}  // namespace pux_comp
