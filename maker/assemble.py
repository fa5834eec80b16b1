#!/usr/bin/env python3
"""Assembles the maker page: one self-contained HTML file from the template,
the rules' program (emscripten, WebAssembly inside its JavaScript), the
greeting page it carries (gzip-compressed, base64) and its ES modules.

The modules are joined into the page's one module script, each in its own
function scope, in the order given (a module after the ones it imports).
They use the plain forms only: `import { a, b as c } from './x.js';` and
`export function|async function|const|let|class NAME`.

  assemble.py OUT TEMPLATE RULES_JS CARRIED_PAGE VERSION_FILE ROOT MODULE...
"""
import base64
import gzip
import os
import re
import sys

IMPORT = re.compile(r"^import\s*(\*\s*as\s+(\w+)|\{([^}]*)\})\s*from\s*'([^']+)';[ \t]*$", re.M)
EXPORT = re.compile(r"^export\s+(?:async\s+)?(?:function\*?|const|let|class)\s+(\w+)", re.M)


def bundle(root, modules):
    keys = {os.path.normpath(os.path.join(root, m)): m for m in modules}
    parts = ["const wobixModules = Object.create(null);"]
    for module in modules:
        path = os.path.normpath(os.path.join(root, module))
        source = open(path, encoding="utf-8").read()

        def imported(match):
            target = os.path.normpath(os.path.join(os.path.dirname(path), match.group(4)))
            if target not in keys:
                sys.exit(f"assemble: {module} imports {match.group(4)}, which is not among the modules")
            if keys[target] not in [m for m in modules[: modules.index(module)]]:
                sys.exit(f"assemble: {module} imports {keys[target]}, which must come before it")
            source_name = f"wobixModules[{keys[target]!r}]"
            if match.group(2):
                return f"const {match.group(2)} = {source_name};"
            names = []
            for name in match.group(3).split(","):
                name = name.strip()
                if not name:
                    continue
                pieces = name.split(" as ")
                names.append(pieces[0].strip() + (": " + pieces[1].strip() if len(pieces) == 2 else ""))
            return "const { " + ", ".join(names) + " } = " + source_name + ";"

        exports = EXPORT.findall(source)
        body = IMPORT.sub(imported, source)
        body = re.sub(r"^export\s+", "", body, flags=re.M)
        if re.search(r"^\s*(import|export)\b", body, re.M):
            sys.exit(f"assemble: {module} has an import or export form this bundler does not take")
        parts.append(f"// ---- {module}\nwobixModules[{module!r}] = (() => {{\n{body}\n"
                     f"return Object.freeze({{ {', '.join(exports)} }});\n}})();")
    return "\n".join(parts)


def main():
    if len(sys.argv) < 8:
        sys.stderr.write(__doc__)
        return 2
    out, template, rules_js, carried, version_file, root = sys.argv[1:7]
    modules = sys.argv[7:]
    text = open(template, encoding="utf-8").read()
    version = open(version_file, encoding="utf-8").read().strip()
    program = open(rules_js, encoding="utf-8").read()
    scripts = bundle(root, modules)
    # "</script" would end the page's script early; "<\/script" means the same
    # inside JavaScript's strings, regular expressions and comments.
    program = re.sub(r"</(script)", r"<\\/\1", program, flags=re.I)
    scripts = re.sub(r"</(script)", r"<\\/\1", scripts, flags=re.I)
    page = base64.b64encode(gzip.compress(open(carried, "rb").read(), 9, mtime=0)).decode("ascii")
    for placeholder, value in (("@MAKER_PAGE@", page), ("@MAKER_RULES@", program),
                               ("@MAKER_SCRIPTS@", scripts)):
        if text.count(placeholder) != 1:
            sys.exit(f"assemble: {template} must hold {placeholder} once")
        text = text.replace(placeholder, value)
    text = text.replace("@WOBIX_VERSION@", version)
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
