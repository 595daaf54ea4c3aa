#!/usr/bin/env python3
# Prints which folders of src/ include which, and any cycle between them:
#   scripts/include-graph.py src
import os,re,sys,collections
root=sys.argv[1]; edges=collections.defaultdict(set)
for d,_,fs in os.walk(root):
    for f in fs:
        if not f.endswith(('.h','.cpp')): continue
        parts=os.path.relpath(os.path.join(d,f),root).split('/')
        # The platform folder's stand-ins count one by one: they must not lean on each other in circles.
        top='/'.join(parts[:2]) if parts[0]=='platform' and len(parts)>2 else parts[0]
        for m in re.finditer(r'#include "([a-z]+)/([a-z]+)?',open(os.path.join(d,f)).read()):
            unit=m.group(1)+'/'+m.group(2) if m.group(1)=='platform' and m.group(2) else m.group(1)
            if unit!=top: edges[top].add(unit)
# cycle search
state={}
def dfs(n,path):
    state[n]=1
    for m in edges[n]:
        if state.get(m)==1: print("CYCLE:", ' -> '.join(path+[n,m])); return True
        if not state.get(m) and dfs(m,path+[n]): return True
    state[n]=2; return False
found=any(dfs(n,[]) for n in list(edges) if not state.get(n))
for n in sorted(edges): print(n,'->',' '.join(sorted(edges[n])))
print('cycles:', 'yes' if found else 'none')
