"""Checks every #include of the program's units against their dependency
graph, as CMakeLists.txt declares it with quorvane_unit(NAME DEPS ...).

A unit may include its own headers, the shared error header and the headers
of the units it depends on, directly or through them; nothing else of the
program. The graph itself must have no cycle, and the README's architecture
section, the map of the code, lists every unit from the bottom up: each
after the units it depends on.

Usage: include_graph_test.py SOURCE_DIR
"""

import os
import re
import sys


def read_graph(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        cmake = f.read()
    graph = {}
    for name, body in re.findall(r"quorvane_unit\((\w+)([^)]*)\)", cmake):
        graph[name] = set(re.findall(r"\bqv_(\w+)", body))
    return graph


def closure(graph, unit, seen=None):
    seen = set() if seen is None else seen
    for dep in graph.get(unit, ()):
        if dep not in seen:
            seen.add(dep)
            closure(graph, dep, seen)
    return seen


def find_cycle(graph):
    state = {}

    def visit(unit, path):
        state[unit] = "open"
        for dep in graph.get(unit, ()):
            if state.get(dep) == "open":
                return path + [dep]
            if dep not in state:
                found = visit(dep, path + [dep])
                if found:
                    return found
        state[unit] = "done"
        return None

    for unit in graph:
        if unit not in state:
            found = visit(unit, [unit])
            if found:
                return found
    return None


def readme_order(source_dir):
    """The units the README's architecture section lists, in its order."""
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("## 架构", 1)[-1].split("\n## ", 1)[0]
    return re.findall(r"^- `(\w+)`（`quorvane::\1`）", section, re.MULTILINE)


def readme_problems(graph, order):
    problems = []
    position = {unit: i for i, unit in enumerate(order)}
    for unit in sorted(graph):
        if unit not in position:
            problems.append(f"README.md: the architecture section does not list {unit}")
            continue
        for dep in sorted(graph[unit] & set(graph)):
            if position.get(dep, len(order)) > position[unit]:
                problems.append(f"README.md: {unit} is listed before {dep}, which it depends on")
    return problems


def main():
    source_dir = sys.argv[1]
    graph = read_graph(source_dir)
    problems = []
    cycle = find_cycle(graph)
    if cycle:
        problems.append("dependency cycle: " + " -> ".join(cycle))
    problems += readme_problems(graph, readme_order(source_dir))
    root = os.path.join(source_dir, "quorvane")
    units = set(os.listdir(root))
    include = re.compile(r'^\s*#\s*include\s+"quorvane/([^/"]+)/')
    for unit in sorted(units):
        folder = os.path.join(root, unit)
        if not os.path.isdir(folder):
            continue
        if unit not in graph:
            problems.append(f"quorvane/{unit}/ is not a unit declared in CMakeLists.txt")
            continue
        allowed = closure(graph, unit) | {unit}
        for dirpath, _, files in os.walk(folder):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, start=1):
                        match = include.match(line)
                        if match and match.group(1) not in allowed:
                            rel = os.path.relpath(path, source_dir)
                            problems.append(f"{rel}:{number}: {unit} includes {match.group(1)}, "
                                            f"which it does not depend on")
    for problem in problems:
        print(problem)
    print(f"{len(graph)} units checked" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
