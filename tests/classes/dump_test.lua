-- The structure dump (-P) of modules, namespaces, classes, variables, arrays
-- and operators.
package.path = "./?.lua;" .. package.path
local T = require "ombixtest"
local C = require "classtext"

local function dump (pkg)
  local dir = T.scratch()
  T.writeall(dir .. "/pkg.pkg", pkg)
  local out, err, status = T.run({ "-P", "-o", "out.c", "pkg.pkg" }, nil, dir)
  assert(status == 0, tostring(err))
  return out, T.readall(dir .. "/out.c")
end

local function declaration (ident, type, name, dim)
  return {
    ident .. "Declaration{",
    ident .. " mod = '',",
    ident .. " type = '" .. type .. "',",
    ident .. " ptr = '',",
    ident .. " name = '" .. name .. "',",
    ident .. " dim = '" .. (dim or "") .. "',",
    ident .. " def = '',",
    ident .. " ret = '',",
    ident .. "},",
  }
end

local function join (...)
  local all = {}
  for _, list in ipairs(arg) do
    for _, l in ipairs(list) do table.insert(all, l) end
  end
  return C.lines(all)
end

T.cases {
  { "dump_of_define_and_module_example", function ()
      local out, file = dump("#define N 10\nmodule M { int x; }\n")
      T.eq(out, C.lines {
        "Package: pkg",
        "Define{", " name = 'N',", " lname = 'N',", "}",
        "Module{", " name = 'M';",
        " Variable{", "  mod = '',", "  type = 'int',", "  ptr = '',", "  name = 'x',", "  dim = '',",
        "  def = '',", "  ret = '',", " },",
        "}",
      })
      T.eq(file, "", "the -o file is created and left empty")
    end },

  { "dump_of_namespace_class_array_and_operators", function ()
      local out = dump("namespace N {\n struct C : public B {\n  static unsigned int a[2];\n" ..
                       "  float& operator[] (int i);\n };\n}\n")
      T.eq(out, join({
        "Package: pkg",
        "Namespace{", " name = 'N',",
        " Class{", "  name = 'C',", "  base = 'B';", "  lname = 'C',", "  type = 'N::C',", "  btype = 'B',",
        "  ctype = 'const N::C',",
        "  Array{", "   mod = 'static unsigned',", "   type = 'int',", "   ptr = '',", "   name = 'a',",
        "   def = '',", "   dim = '2',", "   ret = '',", "  },",
        "  Operator{", "   kind = '&[]',", "   mod = '',", "   type = 'float',", "   ptr = '',",
        "   name = 'operator&[]',", "   const = '',", "   cname = 'ombix_pkg_N_C_operator_seti00',",
        "   lname = '.seti',", "   args = {" },
        declaration("   ", "int", "i"), declaration("   ", "float", "ombix_value"),
        { "   }", "  },",
        "  Operator{", "   kind = '[]',", "   mod = '',", "   type = 'float',", "   ptr = '',",
        "   name = 'operator[]',", "   const = '',", "   cname = 'ombix_pkg_N_C_operator_geti00',",
        "   lname = '.geti',", "   args = {" },
        declaration("   ", "int", "i"),
        { "   }", "  },", " },", "}" }))
    end },

  { "dump_of_const_member_and_class_in_class", function ()
      local out = dump("struct Outer@O {\n struct Inner { const char tag[4]; };\n};\n")
      T.eq(out, C.lines {
        "Package: pkg",
        "Class{", " name = 'Outer',", " base = '';", " lname = 'O',", " type = 'Outer',", " btype = '',",
        " ctype = 'const Outer',",
        " Class{", "  name = 'Inner',", "  base = '';", "  lname = 'Inner',", "  type = 'Outer::Inner',",
        "  btype = '',", "  ctype = 'const Outer::Inner',",
        "  Variable{", "   mod = '',", "   type = 'const char',", "   ptr = '',", "   name = 'tag',",
        "   dim = '4',", "   def = '',", "   ret = '',", "  },",
        " },",
        "}",
      })
    end },
}
