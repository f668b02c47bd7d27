// remapi_walkgen: reads an ONC RPC interface definition (the rpcgen language)
// and writes C++ helpers that walk the records rpcgen makes from it:
//   - fill_<T>(T*): makes a zeroed record encodable (every text points to "",
//     every union gets its first arm's discriminant), recursively;
//   - print_<T>(out, prefix, const T*): appends "prefix.field=value" tokens;
//   - a procedure table with the XDR routines, sizes, fill and print helpers of
//     each procedure's argument and result, and a setter for the result's
//     status field when the result has one.
// The simulated fabric uses them to answer every procedure with a well-formed
// record and to journal decoded requests; tests use them to call every
// procedure. Only the subset of the language that interface files use is read:
// const, enum, struct, union, typedef, program, comments and %-lines.
//
// Usage: remapi_walkgen <file.x> <out.h> <out.cpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Decl {
    enum Kind { Plain, Fixed, Var, Pointer, Void } kind = Plain;
    std::string type;  // normalised type name ("int", "u_int", "string", "opaque", "pwwn_t" ...)
    std::string name;
    std::string size;  // fixed size or var-array limit (may be empty)
};

struct Arm {
    std::vector<std::string> values;  // empty for default
    Decl decl;
};

struct TypeDef {
    enum Kind { Struct, Union, Enum, Typedef } kind = Struct;
    std::string name;
    std::vector<Decl> fields;  // struct fields
    Decl disc;                 // union discriminant
    std::vector<Arm> arms;     // union arms
    Decl alias;                // typedef
};

struct Proc {
    std::string name, arg, res;
    unsigned long num = 0;
};

[[noreturn]] void fail(const std::string& m) {
    std::cerr << "remapi_walkgen: " << m << "\n";
    std::exit(1);
}

class Lexer {
public:
    explicit Lexer(const std::string& text) { tokenize(text); }
    bool done() const { return pos_ >= toks_.size(); }
    const std::string& peek() const {
        static const std::string empty;
        return done() ? empty : toks_[pos_];
    }
    std::string next() {
        if (done()) fail("unexpected end of file");
        return toks_[pos_++];
    }
    void expect(const std::string& t) {
        std::string got = next();
        if (got != t) fail("expected '" + t + "', got '" + got + "'");
    }
    bool accept(const std::string& t) {
        if (peek() == t) { ++pos_; return true; }
        return false;
    }

private:
    void tokenize(const std::string& s) {
        size_t i = 0, n = s.size();
        bool lineStart = true;
        while (i < n) {
            char c = s[i];
            if (c == '\n') { lineStart = true; ++i; continue; }
            if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
            if (lineStart && c == '%') {  // pass-through line
                while (i < n && s[i] != '\n') ++i;
                continue;
            }
            lineStart = false;
            if (c == '/' && i + 1 < n && s[i + 1] == '*') {
                size_t e = s.find("*/", i + 2);
                if (e == std::string::npos) fail("unterminated comment");
                for (size_t k = i; k < e; ++k) if (s[k] == '\n') lineStart = false;
                i = e + 2;
                continue;
            }
            if (c == '/' && i + 1 < n && s[i + 1] == '/') {
                while (i < n && s[i] != '\n') ++i;
                continue;
            }
            if (c == '#') {  // cpp line markers
                while (i < n && s[i] != '\n') ++i;
                continue;
            }
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                size_t b = i;
                while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
                toks_.push_back(s.substr(b, i - b));
                continue;
            }
            if (c == '-' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
                size_t b = i++;
                while (i < n && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
                toks_.push_back(s.substr(b, i - b));
                continue;
            }
            toks_.push_back(std::string(1, c));
            ++i;
        }
    }
    std::vector<std::string> toks_;
    size_t pos_ = 0;
};

class Parser {
public:
    explicit Parser(Lexer& lx) : lx_(lx) {}
    std::vector<TypeDef> types;
    std::vector<Proc> procs;
    std::string progName;

    void parse() {
        while (!lx_.done()) {
            std::string t = lx_.next();
            if (t == "const") {
                std::string name = lx_.next();
                lx_.expect("=");
                lx_.next();
                lx_.expect(";");
            } else if (t == "enum") {
                TypeDef td;
                td.kind = TypeDef::Enum;
                td.name = lx_.next();
                skipBody();
                lx_.expect(";");
                types.push_back(td);
            } else if (t == "struct") {
                TypeDef td;
                td.kind = TypeDef::Struct;
                td.name = lx_.next();
                lx_.expect("{");
                while (!lx_.accept("}")) {
                    td.fields.push_back(decl());
                    lx_.expect(";");
                }
                lx_.expect(";");
                types.push_back(td);
            } else if (t == "union") {
                TypeDef td;
                td.kind = TypeDef::Union;
                td.name = lx_.next();
                lx_.expect("switch");
                lx_.expect("(");
                td.disc = decl();
                lx_.expect(")");
                lx_.expect("{");
                std::vector<std::string> pending;
                while (!lx_.accept("}")) {
                    if (lx_.accept("case")) {
                        std::string v = lx_.next();
                        while (lx_.peek() != ":") v += lx_.next();
                        lx_.expect(":");
                        pending.push_back(v);
                        if (lx_.peek() == "case" || lx_.peek() == "default") continue;
                        Arm a;
                        a.values = pending;
                        pending.clear();
                        a.decl = decl();
                        lx_.expect(";");
                        td.arms.push_back(a);
                    } else if (lx_.accept("default")) {
                        lx_.expect(":");
                        Arm a;
                        a.decl = decl();
                        lx_.expect(";");
                        td.arms.push_back(a);
                    } else {
                        fail("bad union body in " + td.name + " at " + lx_.peek());
                    }
                }
                lx_.expect(";");
                types.push_back(td);
            } else if (t == "typedef") {
                TypeDef td;
                td.kind = TypeDef::Typedef;
                td.alias = decl();
                td.name = td.alias.name;
                lx_.expect(";");
                types.push_back(td);
            } else if (t == "program") {
                progName = lx_.next();
                lx_.expect("{");
                while (!lx_.accept("}")) {
                    lx_.expect("version");
                    lx_.next();
                    lx_.expect("{");
                    while (!lx_.accept("}")) {
                        Proc p;
                        p.res = typeName();
                        p.name = lx_.next();
                        lx_.expect("(");
                        p.arg = typeName();
                        lx_.expect(")");
                        lx_.expect("=");
                        p.num = std::strtoul(lx_.next().c_str(), nullptr, 0);
                        lx_.expect(";");
                        procs.push_back(p);
                    }
                    lx_.expect("=");
                    lx_.next();
                    lx_.expect(";");
                }
                lx_.expect("=");
                lx_.next();
                lx_.expect(";");
            } else if (t == ";") {
                continue;
            } else {
                fail("unexpected token '" + t + "'");
            }
        }
    }

private:
    void skipBody() {
        lx_.expect("{");
        int depth = 1;
        while (depth > 0) {
            std::string t = lx_.next();
            if (t == "{") ++depth;
            if (t == "}") --depth;
        }
    }

    std::string typeName() {
        std::string t = lx_.next();
        if (t == "struct" || t == "enum" || t == "union") t = lx_.next();
        if (t == "unsigned") {
            std::string n = lx_.peek();
            if (n == "int" || n == "long" || n == "short" || n == "char" || n == "hyper") {
                lx_.next();
                if (n == "hyper") return "u_hyper";
                return "u_" + n;
            }
            return "u_int";
        }
        return t;
    }

    Decl decl() {
        Decl d;
        d.type = typeName();
        if (d.type == "void") { d.kind = Decl::Void; return d; }
        if (lx_.accept("*")) d.kind = Decl::Pointer;
        d.name = lx_.next();
        if (lx_.accept("[")) {
            d.kind = Decl::Fixed;
            while (!lx_.accept("]")) d.size += lx_.next();
        } else if (lx_.accept("<")) {
            d.kind = Decl::Var;
            while (!lx_.accept(">")) d.size += lx_.next();
        }
        return d;
    }

    Lexer& lx_;
};

const std::set<std::string> kScalars = {"int", "u_int", "long", "u_long", "short", "u_short", "char",
                                        "u_char", "hyper", "u_hyper", "bool", "float", "double"};

std::string cType(const std::string& t) {
    if (t == "hyper") return "quad_t";
    if (t == "u_hyper") return "u_quad_t";
    if (t == "bool") return "bool_t";
    return t;
}

std::string xdrName(const std::string& t) {
    if (t == "string") return "xdr_wrapstring";
    if (t == "hyper") return "xdr_quad_t";
    if (t == "u_hyper") return "xdr_u_quad_t";
    return "xdr_" + t;
}

class Gen {
public:
    Gen(const Parser& p) : p_(p) {
        for (const auto& t : p_.types) byName_[t.name] = &t;
    }

    const TypeDef* find(const std::string& n) const {
        auto it = byName_.find(n);
        return it == byName_.end() ? nullptr : it->second;
    }

    bool isScalar(const std::string& t) const {
        if (kScalars.count(t)) return true;
        const TypeDef* td = find(t);
        if (td && td->kind == TypeDef::Enum) return true;
        if (td && td->kind == TypeDef::Typedef && td->alias.kind == Decl::Plain) return isScalar(td->alias.type);
        return false;
    }
    bool isCharLike(const std::string& t) const {
        if (t == "char" || t == "u_char") return true;
        const TypeDef* td = find(t);
        return td && td->kind == TypeDef::Typedef && td->alias.kind == Decl::Plain && isCharLike(td->alias.type);
    }
    bool isUnsignedChar(const std::string& t) const {
        if (t == "u_char") return true;
        const TypeDef* td = find(t);
        return td && td->kind == TypeDef::Typedef && td->alias.kind == Decl::Plain && isUnsignedChar(td->alias.type);
    }

    // Does filling a value of this type do anything (texts or unions inside)?
    bool needsFill(const std::string& t, std::set<std::string>& seen) const {
        if (t == "string") return true;
        if (isScalar(t) || t == "opaque") return false;
        const TypeDef* td = find(t);
        if (!td) return false;
        if (seen.count(t)) return false;
        seen.insert(t);
        switch (td->kind) {
            case TypeDef::Enum: return false;
            case TypeDef::Union: return true;
            case TypeDef::Typedef: return declNeedsFill(td->alias, seen);
            case TypeDef::Struct:
                for (const auto& f : td->fields) if (declNeedsFill(f, seen)) return true;
                return false;
        }
        return false;
    }
    bool declNeedsFill(const Decl& d, std::set<std::string>& seen) const {
        if (d.kind == Decl::Pointer || d.kind == Decl::Void) return false;
        if (d.type == "string") return d.kind != Decl::Fixed;
        if (d.kind == Decl::Var) return false;
        return needsFill(d.type, seen);
    }
    bool needsFill(const std::string& t) const {
        std::set<std::string> seen;
        return needsFill(t, seen);
    }

    // Code that fills the value `lv` (an lvalue expression) declared by d.
    void fillDecl(std::ostream& o, const Decl& d, const std::string& lv, int depth) const {
        std::string ind(depth * 4, ' ');
        if (d.kind == Decl::Void || d.kind == Decl::Pointer) return;
        if (d.type == "string") {
            if (d.kind == Decl::Fixed) return;  // not used by interface files
            o << ind << lv << " = const_cast<char*>(\"\");\n";
            return;
        }
        if (d.kind == Decl::Var) return;  // count 0, null pointer
        if (!needsFill(d.type)) return;
        if (d.kind == Decl::Fixed) {
            std::string i = "i" + std::to_string(depth);
            o << ind << "for (size_t " << i << " = 0; " << i << " < (size_t)(" << d.size << "); ++" << i << ")\n";
            o << ind << "    fill_" << d.type << "(&(" << lv << ")[" << i << "]);\n";
            return;
        }
        o << ind << "fill_" << d.type << "(&(" << lv << "));\n";
    }

    // Code that prints the value `lv` declared by d under the name expression `nm`.
    void printDecl(std::ostream& o, const Decl& d, const std::string& lv, const std::string& nm, int depth) const {
        std::string ind(depth * 4, ' ');
        if (d.kind == Decl::Void) return;
        if (d.type == "string") {
            o << ind << "put_text(out, " << nm << ", " << lv << ");\n";
            return;
        }
        if (d.type == "opaque") {
            if (d.kind == Decl::Fixed)
                o << ind << "put_bytes(out, " << nm << ", (const unsigned char*)(" << lv << "), (size_t)(" << d.size << "));\n";
            else
                o << ind << "put_bytes(out, " << nm << ", (const unsigned char*)(" << lv << "." << d.name
                  << "_val), " << lv << "." << d.name << "_len);\n";
            return;
        }
        if (d.kind == Decl::Pointer) {
            o << ind << "if (" << lv << ") {\n";
            printPlain(o, d.type, "(*" + lv + ")", nm, depth + 1);
            o << ind << "} else put_raw(out, " << nm << ", \"null\");\n";
            return;
        }
        if (d.kind == Decl::Fixed) {
            if (isCharLike(d.type)) {
                o << ind << "put_chars(out, " << nm << ", (const unsigned char*)(" << lv << "), (size_t)(" << d.size
                  << "), " << (isUnsignedChar(d.type) ? "true" : "false") << ");\n";
                return;
            }
            std::string i = "i" + std::to_string(depth);
            o << ind << "for (size_t " << i << " = 0; " << i << " < (size_t)(" << d.size << "); ++" << i << ") {\n";
            printPlain(o, d.type, "(" + lv + ")[" + i + "]", "idx(" + nm + ", " + i + ")", depth + 1);
            o << ind << "}\n";
            return;
        }
        if (d.kind == Decl::Var) {
            std::string len = lv + "." + d.name + "_len", val = lv + "." + d.name + "_val";
            if (isCharLike(d.type)) {
                o << ind << "put_chars(out, " << nm << ", (const unsigned char*)" << val << ", " << len << ", "
                  << (isUnsignedChar(d.type) ? "true" : "false") << ");\n";
                return;
            }
            std::string i = "i" + std::to_string(depth);
            o << ind << "put_num(out, " << nm << " + \".len\", (long long)" << len << ");\n";
            o << ind << "for (size_t " << i << " = 0; " << i << " < " << len << " && " << i << " < kMaxItems && " << val
              << "; ++" << i << ") {\n";
            printPlain(o, d.type, val + "[" + i + "]", "idx(" + nm + ", " + i + ")", depth + 1);
            o << ind << "}\n";
            return;
        }
        printPlain(o, d.type, lv, nm, depth);
    }

    void printPlain(std::ostream& o, const std::string& type, const std::string& lv, const std::string& nm,
                    int depth) const {
        std::string ind(depth * 4, ' ');
        if (type == "string") {
            o << ind << "put_text(out, " << nm << ", " << lv << ");\n";
        } else if (type == "float" || type == "double") {
            o << ind << "put_real(out, " << nm << ", (double)" << lv << ");\n";
        } else if (kScalars.count(type) || (find(type) && find(type)->kind == TypeDef::Enum)) {
            o << ind << "put_num(out, " << nm << ", (long long)" << lv << ");\n";
        } else {
            o << ind << "print_" << type << "(out, " << nm << ", &(" << lv << "));\n";
        }
    }

    void emitType(std::ostream& h, std::ostream& c, const TypeDef& td) const {
        if (td.kind == TypeDef::Enum) return;
        h << "void fill_" << td.name << "(" << td.name << "* v);\n";
        h << "void print_" << td.name << "(std::string& out, const std::string& name, const " << td.name << "* v);\n";

        // fill
        c << "void fill_" << td.name << "(" << td.name << "* v) {\n";
        if (td.kind == TypeDef::Struct) {
            for (const auto& f : td.fields) fillDecl(c, f, "v->" + f.name, 1);
        } else if (td.kind == TypeDef::Typedef) {
            const Decl& a = td.alias;
            if (a.type == "string" && a.kind != Decl::Fixed) {
                c << "    *v = const_cast<char*>(\"\");\n";
            } else if (a.kind == Decl::Fixed) {
                Decl e = a;
                fillDecl(c, e, "(*v)", 1);
            } else if (a.kind == Decl::Plain) {
                fillDecl(c, a, "(*v)", 1);
            }
        } else if (td.kind == TypeDef::Union) {
            const Arm* first = nullptr;
            for (const auto& a : td.arms) if (!a.values.empty()) { first = &a; break; }
            if (first) {
                c << "    v->" << td.disc.name << " = (decltype(v->" << td.disc.name << "))(" << first->values[0] << ");\n";
                if (first->decl.kind != Decl::Void)
                    fillDecl(c, first->decl, "v->" + td.name + "_u." + first->decl.name, 1);
            }
        }
        c << "    (void)v;\n}\n\n";

        // fill_<U>_as: a union on the arm of a given discriminant
        if (td.kind == TypeDef::Union) {
            h << "void fill_" << td.name << "_as(" << td.name << "* v, long long disc);\n";
            c << "void fill_" << td.name << "_as(" << td.name << "* v, long long disc) {\n";
            c << "    v->" << td.disc.name << " = (decltype(v->" << td.disc.name << "))disc;\n";
            c << "    switch (disc) {\n";
            bool hasDefault = false;
            for (const auto& a : td.arms) {
                if (a.values.empty()) {
                    c << "    default:\n";
                    hasDefault = true;
                } else {
                    for (const auto& val : a.values) c << "    case (long long)(" << val << "):\n";
                }
                if (a.decl.kind != Decl::Void) fillDecl(c, a.decl, "v->" + td.name + "_u." + a.decl.name, 2);
                c << "        break;\n";
            }
            if (!hasDefault) c << "    default:\n        break;\n";
            c << "    }\n}\n\n";
        }

        // print
        c << "void print_" << td.name << "(std::string& out, const std::string& name, const " << td.name << "* v) {\n";
        if (td.kind == TypeDef::Struct) {
            for (const auto& f : td.fields) printDecl(c, f, "v->" + f.name, "name + \"." + f.name + "\"", 1);
        } else if (td.kind == TypeDef::Typedef) {
            const Decl& a = td.alias;
            if (a.kind == Decl::Var) {
                // rpcgen: typedef struct { u_int name_len; T* name_val; } name;
                Decl d = a;
                printDecl(c, d, "(*v)", "name", 1);
            } else if (a.kind == Decl::Fixed && a.type != "opaque") {
                printDecl(c, a, "(*v)", "name", 1);
            } else if (a.type == "string") {
                c << "    put_text(out, name, *v);\n";
            } else if (a.type == "opaque") {
                c << "    put_bytes(out, name, (const unsigned char*)(*v), (size_t)(" << a.size << "));\n";
            } else {
                printDecl(c, a, "(*v)", "name", 1);
            }
        } else if (td.kind == TypeDef::Union) {
            c << "    put_num(out, name + \"." << td.disc.name << "\", (long long)v->" << td.disc.name << ");\n";
            c << "    switch ((long long)v->" << td.disc.name << ") {\n";
            bool hasDefault = false;
            for (const auto& a : td.arms) {
                if (a.values.empty()) {
                    c << "    default:\n";
                    hasDefault = true;
                } else {
                    for (const auto& val : a.values) c << "    case (long long)(" << val << "):\n";
                }
                if (a.decl.kind != Decl::Void)
                    printDecl(c, a.decl, "v->" + td.name + "_u." + a.decl.name, "name + \"." + a.decl.name + "\"", 2);
                c << "        break;\n";
            }
            if (!hasDefault) c << "    default:\n        break;\n";
            c << "    }\n";
        }
        c << "    (void)v; (void)out; (void)name;\n}\n\n";
    }

    // Finds a status field in the result type: a plain 32-bit signed field
    // named "status" at top level or inside nested structs (not arrays/unions).
    bool findStatus(const std::string& type, const std::string& path, std::string& out, int depth) const {
        if (depth > 4) return false;
        const TypeDef* td = find(type);
        if (!td) return false;
        if (td->kind == TypeDef::Typedef && td->alias.kind == Decl::Plain) return findStatus(td->alias.type, path, out, depth + 1);
        if (td->kind != TypeDef::Struct) return false;
        for (const auto& f : td->fields) {
            if (f.kind != Decl::Plain) continue;
            if ((f.name == "status" || f.name == "stat") && isScalar(f.type)) {
                out = path + "." + f.name;
                return true;
            }
        }
        for (const auto& f : td->fields) {
            if (f.kind != Decl::Plain) continue;
            if (findStatus(f.type, path + "." + f.name, out, depth + 1)) return true;
        }
        return false;
    }

    void emitProcs(std::ostream& c) const {
        for (const auto& p : p_.procs) {
            std::string lname = lower(p.name) + "_1";
            emitSide(c, lname, "arg", p.arg);
            emitSide(c, lname, "res", p.res);
            // status setter
            c << "static bool status_" << lname << "(void* r, int32_t s) {\n";
            std::string path;
            if (p.res != "void" && isScalar(p.res)) {
                c << "    *static_cast<" << cType(p.res) << "*>(r) = (" << cType(p.res) << ")s;\n    return true;\n";
            } else if (findStatus(p.res, "", path, 0)) {
                c << "    static_cast<" << p.res << "*>(r)->" << path.substr(1) << " = s;\n    return true;\n";
            } else {
                std::cerr << "remapi_walkgen: note: no status field in the result of " << p.name << "\n";
                c << "    (void)r; (void)s;\n    return false;\n";
            }
            c << "}\n\n";
        }
        c << "const ProcInfo kProcs[] = {\n";
        for (const auto& p : p_.procs) {
            std::string lname = lower(p.name) + "_1";
            c << "    {" << p.num << "u, \"" << lname << "\", (xdrproc_t)" << xdrName(p.arg) << ", "
              << sizeofType(p.arg) << ", (xdrproc_t)" << xdrName(p.res) << ", " << sizeofType(p.res) << ", fill_arg_"
              << lname << ", fill_res_" << lname << ", print_arg_" << lname << ", print_res_" << lname << ", status_"
              << lname << ", [](void* a, void* r, CLIENT* c) { return callStub(" << lname << ", a, r, c); }},\n";
        }
        c << "};\n\n";
    }

    std::string sizeofType(const std::string& t) const {
        if (t == "void") return "0";
        if (t == "string") return "sizeof(char*)";
        return "sizeof(" + cType(t) + ")";
    }

    void emitSide(std::ostream& c, const std::string& lname, const std::string& side, const std::string& t) const {
        c << "static void fill_" << side << "_" << lname << "(void* p) {\n";
        if (t == "void") {
            c << "    (void)p;\n";
        } else {
            c << "    std::memset(p, 0, " << sizeofType(t) << ");\n";
            if (t == "string") c << "    *static_cast<char**>(p) = const_cast<char*>(\"\");\n";
            else if (!kScalars.count(t) && find(t) && find(t)->kind != TypeDef::Enum)
                c << "    fill_" << t << "(static_cast<" << t << "*>(p));\n";
        }
        c << "}\n";
        c << "static void print_" << side << "_" << lname << "(std::string& out, const std::string& name, const void* p) {\n";
        if (t == "void") {
            c << "    (void)out; (void)name; (void)p;\n";
        } else if (t == "string") {
            c << "    put_text(out, name, *static_cast<char* const*>(p));\n";
        } else if (kScalars.count(t) || (find(t) && find(t)->kind == TypeDef::Enum)) {
            c << "    put_num(out, name, (long long)*static_cast<const " << cType(t) << "*>(p));\n";
        } else {
            c << "    print_" << t << "(out, name, static_cast<const " << t << "*>(p));\n";
        }
        c << "}\n";
    }

    static std::string lower(std::string s) {
        for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }

private:
    const Parser& p_;
    std::map<std::string, const TypeDef*> byName_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: remapi_walkgen <file.x> <out.h> <out.cpp>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) fail(std::string("cannot read ") + argv[1]);
    std::stringstream ss;
    ss << in.rdbuf();
    Lexer lx(ss.str());
    Parser p(lx);
    p.parse();
    Gen g(p);

    std::ostringstream h, c;
    h << "// Generated by remapi_walkgen from " << argv[1] << ". Do not edit.\n"
      << "#pragma once\n#include \"remapi.h\"\n#include \"remapi_walk_support.h\"\n\nnamespace orvx {\n\n";
    c << "// Generated by remapi_walkgen. Do not edit.\n#include \"remapi_walk.h\"\n#include <cstring>\n\n"
      << "#pragma GCC diagnostic ignored \"-Wcast-function-type\"\n\n"
      << "namespace orvx {\n\n";
    for (const auto& t : p.types) g.emitType(h, c, t);
    g.emitProcs(c);
    c << "const ProcInfo* procTable(size_t* count) {\n    *count = sizeof(kProcs) / sizeof(kProcs[0]);\n"
         "    return kProcs;\n}\n\n}  // namespace orvx\n";
    h << "\n}  // namespace orvx\n";

    std::ofstream oh(argv[2]), oc(argv[3]);
    oh << h.str();
    oc << c.str();
    if (!oh || !oc) fail("cannot write output");
    return 0;
}
