#!/usr/bin/env python3
"""Lists what the program must export to its modules, and pull from its layers for them.

usage: module_exports.py <nm> <exports out> <undefined out> --modules <.so...> --layers <.a...>

A module's symbols that the program's layers define are exported by the program (a dynamic list):
those the module lacks it takes from the program, and those it has a copy of as well (inline
functions, templates, their static data) it then shares with the program, so that an object such
as a function's static exists once. The ones the module lacks are also named as undefined (-u),
so that the linker takes them from the layers though nothing else of the program uses them.
"""
import subprocess
import sys


def symbols(nm, args):
    out = subprocess.run([nm, '--format=posix', *args], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        # "name type [value size]"; archives also print "member.o:" lines.
        if len(parts) < 2 or parts[0].endswith(':'):
            continue
        name, kind = parts[0].split('@')[0], parts[1]
        (undefined if kind in 'Uwv' else defined).add(name)
    return defined, undefined


def main():
    nm, exports, undefined_out = sys.argv[1:4]
    rest = sys.argv[4:]
    modules = rest[rest.index('--modules') + 1:rest.index('--layers')]
    layers = rest[rest.index('--layers') + 1:]
    module_defined, module_undefined = symbols(nm, ['-D', *modules])
    layer_defined, _ = symbols(nm, ['--extern-only', '--defined-only', *layers])
    shared = sorted((module_defined | module_undefined) & layer_defined)
    taken = sorted(module_undefined & layer_defined)
    with open(exports, 'w') as f:
        f.write('{\n' + ''.join(f'  "{name}";\n' for name in shared) + '};\n')
    with open(undefined_out, 'w') as f:
        f.write(''.join(f'-u {name}\n' for name in taken))


if __name__ == '__main__':
    main()
