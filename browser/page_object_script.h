// The script of the extension "v8/extern" that gives every page the object
// `PuxCefWebInstance` with `call` and `register`.
//
// The native functions are declared inside each member's own body, so a page
// reaches them only through the two members. `call` sends its argument object
// as JSON text; with a function in place of the object the parameters stay
// "{}" (the JavaScript handler fills them in).
#pragma once

namespace pux_comp {

inline constexpr char kPageObjectExtensionName[] = "v8/extern";

inline constexpr char kPageObjectScript[] =
    "var PuxCefWebInstance = {};\n"
    "(() => {\n"
    "  PuxCefWebInstance.call = (functionName, arg1, arg2) => {\n"
    "    if (typeof arg1 === 'function') {\n"
    "      native function call(functionName, arg1);\n"
    "      return call(functionName, arg1);\n"
    "    } else {\n"
    "      const jsonString = JSON.stringify(arg1);\n"
    "      native function call(functionName, jsonString, arg2);\n"
    "      return call(functionName, jsonString, arg2);\n"
    "    }\n"
    "  };\n"
    "  PuxCefWebInstance.register = (functionName, callback) => {\n"
    "    native function register(functionName, callback);\n"
    "    return register(functionName, callback);\n"
    "  };\n"
    "})();\n";

}  // namespace pux_comp
