#!/bin/bash
# Combines the shards of the balance lab's job array once every task has ended well
# (submitted with --dependency=afterok on the array by submit-sim).
#SBATCH --job-name=mirewind-sim-merge
#SBATCH --ntasks=1
#SBATCH --output=%x-%j.out
set -euo pipefail
: "${MIREWIND:?the mirewind program}" "${SIM_DIR:?the shared folder}" "${SIM_SHARDS:?shards}"
shards=()
for ((i = 0; i < SIM_SHARDS; i++)); do
  shards+=("$SIM_DIR/shard-$i-of-$SIM_SHARDS.sqlite")
done
rm -f "$SIM_DIR/merged.sqlite"
"$MIREWIND" sim merge "$SIM_DIR/merged.sqlite.part" "${shards[@]}"
mv "$SIM_DIR/merged.sqlite.part" "$SIM_DIR/merged.sqlite"
