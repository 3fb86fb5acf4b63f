# Guest instructions executed, from a qemu log of -d in_asm,exec,nochain: each translated block's
# length (its lines under "IN:") times the number of times it ran ("Trace" lines name its pc).
function pc(s) { sub(/^0+/, "", s); return s }
/^IN:/ { cur = ""; next }
/^0x[0-9a-f]+:/ { a = pc(substr($1, 3, length($1) - 3)); if (cur == "") cur = a; size[cur]++; next }
/^[[:space:]]*$/ { cur = ""; next }
/^Trace / {
  if (match($0, /\[[0-9a-f]+\/[0-9a-f]+\//)) { split(substr($0, RSTART + 1, RLENGTH - 2), f, "/"); runs[pc(f[2])]++ }
}
END { t = 0; for (p in runs) t += runs[p] * size[p]; printf "%d\n", t }
