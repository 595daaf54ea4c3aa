#!/usr/bin/env python3
# Prints which folders of src/ include which, and any cycle between them:
#   scripts/include-graph.py src
import os,re,sys,collections
root=sys.argv[1]; edges=collections.defaultdict(set)
for d,_,fs in os.walk(root):
    for f in fs:
        if not f.endswith(('.h','.cpp')): continue
        top=os.path.relpath(os.path.join(d,f),root).split('/')[0]
        for m in re.finditer(r'#include "([a-z]+)/',open(os.path.join(d,f)).read()):
            if m.group(1)!=top: edges[top].add(m.group(1))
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
