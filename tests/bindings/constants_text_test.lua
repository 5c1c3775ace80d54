-- Constants, enumerations and typedefs: registration lines, how alias types are
-- marshalled, the non-fatal typedef report, and the structure dump of these entities.
package.path = "./?.lua;" .. package.path
local T = require "ombixtest"
local B = require "bindtext"
T.generator = arg[1]

local function has_lines (text, lines)
  for _, l in ipairs(lines) do
    assert(T.has(text, "\n" .. l .. "\n"), "missing line [" .. l .. "] in:\n" .. text)
  end
end

T.cases {
  { "enumerators_and_defines_register_as_constants", function ()
      local text = B.binding [[
enum Color { RED, GREEN = 5, BLUE@blue };
enum { A, B };
typedef enum tag { ON, OFF } Switch;
#define MAX_LEN 80
#define MAX_LEN@maxlen 80
#define SUM A+B
]]
      T.eq(B.registrations(text), B.lines {
        ' ombix_constant(ombix_S,"RED",RED);',
        ' ombix_constant(ombix_S,"GREEN",GREEN);',
        ' ombix_constant(ombix_S,"blue",BLUE);',
        ' ombix_constant(ombix_S,"A",A);',
        ' ombix_constant(ombix_S,"B",B);',
        ' ombix_constant(ombix_S,"ON",ON);',
        ' ombix_constant(ombix_S,"OFF",OFF);',
        ' ombix_constant(ombix_S,"MAX_LEN",MAX_LEN);',
        ' ombix_constant(ombix_S,"maxlen",MAX_LEN);',
        ' ombix_constant(ombix_S,"SUM",SUM);',
      })
    end },

  { "constants_take_the_scope_of_their_container", function ()
      local text = B.binding [[
struct Foo { enum Color { RED }; };
module m { enum Color { RED }; #define LIMIT 3
}
namespace ns { enum Mode { FAST }; #define VERSION_NUMBER 3
}
$renaming ^MODE_(.*)@%1
enum { MODE_SLOW };
]]
      T.eq(B.registrations(text), B.lines {
        '#ifdef __cplusplus',
        ' ombix_cclass(ombix_S,"Foo","Foo","",ombix_collector<Foo>());',
        '#else',
        ' ombix_cclass(ombix_S,"Foo","Foo","",NULL);',
        '#endif',
        ' ombix_beginmodule(ombix_S,"Foo");',
        ' ombix_constant(ombix_S,"RED",Foo::RED);',
        ' ombix_endmodule(ombix_S);',
        ' ombix_module(ombix_S,"m",0);',
        ' ombix_beginmodule(ombix_S,"m");',
        ' ombix_constant(ombix_S,"RED",RED);',
        ' ombix_constant(ombix_S,"LIMIT",LIMIT);',
        ' ombix_endmodule(ombix_S);',
        ' ombix_module(ombix_S,"ns",0);',
        ' ombix_beginmodule(ombix_S,"ns");',
        ' ombix_constant(ombix_S,"FAST",ns::FAST);',
        ' ombix_constant(ombix_S,"VERSION_NUMBER",ns::VERSION_NUMBER);',
        ' ombix_endmodule(ombix_S);',
        ' ombix_constant(ombix_S,"SLOW",MODE_SLOW);',
      })
    end },

  { "trailing_comma_adds_no_enumerator", function ()
      local text = B.binding "enum { A, B, };\nenum E { X, };\n"
      T.eq(B.registrations(text), B.lines {
        ' ombix_constant(ombix_S,"A",A);',
        ' ombix_constant(ombix_S,"B",B);',
        ' ombix_constant(ombix_S,"X",X);',
      })
    end },

  { "aliases_marshal_as_the_type_they_stand_for", function ()
      local text = B.binding [[
enum Color { RED };
typedef enum { ON, OFF } Switch;
typedef unsigned int uint;
typedef int Integer;
typedef double Real;
typedef Real Length;
typedef unsigned char bool;
struct Foo { };
typedef Foo Bar;
namespace ns { typedef int Count; void count (Count c); }
void take (Color c, Switch s, uint n, Integer i, Length l, bool b, Bar* p);
]]
      -- enumerations take the range of their constants, integers that of their type;
      -- each check gives the value, in a local of its kind's C type, to the conversion
      has_lines(B.wrapper(text, "ombix_pkg_take00"), {
        " long long ombix_arg1;\n long long ombix_arg2;\n unsigned long long ombix_arg3;\n" ..
          " long long ombix_arg4;\n lua_Number ombix_arg5;\n int ombix_arg6;\n void* ombix_arg7;",
        ' !ombix_checkinteger(ombix_S,1,"Color",ombix_enum_Color,&ombix_err,&ombix_arg1) ||',
        ' !ombix_checkinteger(ombix_S,2,"Switch",ombix_enum_Switch,&ombix_err,&ombix_arg2) ||',
        ' !ombix_checkunsigned(ombix_S,3,"uint",OMBIX_RANGE(uint),&ombix_err,&ombix_arg3) ||',
        ' !ombix_checkinteger(ombix_S,4,"Integer",OMBIX_RANGE(Integer),&ombix_err,&ombix_arg4) ||',
        " !ombix_checknumber(ombix_S,5,&ombix_err,&ombix_arg5) ||",
        " !ombix_checkboolean(ombix_S,6,&ombix_err,&ombix_arg6) ||",
        -- an alias of a class names the class: its objects pass
        ' !ombix_checkself(ombix_S,7,"Foo",&ombix_err,&ombix_arg7) ||',
        "  Color c = ((Color)  OMBIX_CHECKED(ombix_arg1,ombix_tointeger(ombix_S,1,ombix_enum_Color,0)));",
        "  Switch s = ((Switch)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,ombix_enum_Switch,0)));",
        "  uint n = ((uint)  OMBIX_CHECKED(ombix_arg3,ombix_tounsigned(ombix_S,3,OMBIX_RANGE(uint),0)));",
        "  Integer i = ((Integer)  OMBIX_CHECKED(ombix_arg4,ombix_tointeger(ombix_S,4,OMBIX_RANGE(Integer),0)));",
        "  Length l = ((Length)  OMBIX_CHECKED(ombix_arg5,ombix_tonumber(ombix_S,5,0)));",
        "  bool b = ((bool)  OMBIX_CHECKED(ombix_arg6,ombix_toboolean(ombix_S,6,0)));",
        "  Foo* p = ((Foo*)  OMBIX_CHECKED(ombix_arg7,ombix_toobject(ombix_S,7,\"Foo\",0)));",
      })
      has_lines(B.wrapper(text, "ombix_pkg_ns_count00"), {
        "  ns::Count c = ((ns::Count)  OMBIX_CHECKED(ombix_arg1,ombix_tointeger(ombix_S,1,OMBIX_RANGE(ns::Count),0)));",
        "  ns::count(c);",
      })
      -- typedefs write nothing: no registration line, no type of their own
      assert(not T.has(text, 'ombix_usertype(ombix_S,"uint")') and
             not T.has(text, 'ombix_usertype(ombix_S,"Switch")'), text)
    end },

  -- a pointer or reference alias stands for its target with the mark
  { "pointer_typedefs_are_spelt_out", function ()
      local text, err, status = T.generate("typedef int* IntPtr;\nvoid take (IntPtr p);\n" ..
        "struct Foo { };\ntypedef Foo* FooPtr, &FooRef;\nFooPtr make ();\nvoid use (FooRef f);\n", "pkg.pkg")
      assert(status == 0 and text and err == "", err)
      has_lines(B.wrapper(text, "ombix_pkg_take00"), {
        ' !ombix_checkinteger(ombix_S,1,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg1) ||',
        "  int p = ((int)  OMBIX_CHECKED(ombix_arg1,ombix_tointeger(ombix_S,1,OMBIX_RANGE(int),0)));",
        "  take(&p);",
        " ombix_pushinteger(ombix_S,(long long)p);",
      })
      has_lines(B.wrapper(text, "ombix_pkg_make00"), {
        "  Foo* ombix_ret = (Foo*)  make();",
        ' ombix_pushusertype(ombix_S,(void*)ombix_ret,"Foo");',
      })
      has_lines(B.wrapper(text, "ombix_pkg_use00"), {
        " void* ombix_arg1;",
        ' !ombix_checkobject(ombix_S,1,"Foo",&ombix_err,&ombix_arg1) ||',
        "  Foo* f = ((Foo*)  OMBIX_CHECKED(ombix_arg1,ombix_toobject(ombix_S,1,\"Foo\",0)));",
        "  use(*f);",
      })
      assert(not T.has(text, '"FooPtr"') and not T.has(text, '"IntPtr"'), text)
    end },

  { "define_without_a_name_stops_the_run", function ()
      B.fails("#define \n\n", "invalid define", "#define ")
    end },

  { "structure_dump_of_functions_and_constants", function ()
      local dir = T.scratch()
      T.writeall(dir .. "/pkg.pkg", "#define N@n 10\nenum E { X@x, Y };\nint add (int a, int b = 2);\nvoid f ();\n")
      local out, err, status = T.run({ "-P", "pkg.pkg" }, nil, dir)
      assert(status == 0, err)
      local function decl (type, name, def)
        return {
          " Declaration{", "  mod = '',", "  type = '" .. type .. "',", "  ptr = '',",
          "  name = '" .. name .. "',", "  dim = '',", "  def = '" .. def .. "',", "  ret = '',", " },",
        }
      end
      local function func (type, name, args)
        local l = { "Function{", " mod = '',", " type = '" .. type .. "',", " ptr = '',",
                    " name = '" .. name .. "',", " const = '',", " cname = 'ombix_pkg_" .. name .. "00',",
                    " lname = '" .. name .. "',", " args = {" }
        for _, a in ipairs(args) do
          for _, line in ipairs(a) do table.insert(l, line) end
        end
        table.insert(l, " }")
        table.insert(l, "}")
        return l
      end
      local want = { "Package: pkg", "Define{", " name = 'N',", " lname = 'n',", "}",
                     "Enumerate{", " name = E", " 'X'(x),", " 'Y'(Y),", "}" }
      for _, part in ipairs { func("int", "add", { decl("int", "a", ""), decl("int", "b", "2") }),
                              func("void", "f", { decl("void", "", "") }) } do
        for _, line in ipairs(part) do table.insert(want, line) end
      end
      T.eq(out, B.lines(want))
    end },
}
