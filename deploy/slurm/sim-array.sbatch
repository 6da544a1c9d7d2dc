#!/bin/bash
# One task of the balance lab's job array: shard $SLURM_ARRAY_TASK_ID of $SIM_SHARDS of the seed
# range, into the shared folder. Submitted by submit-sim, which sets the variables below.
#SBATCH --job-name=mirewind-sim
#SBATCH --ntasks=1
#SBATCH --output=%x-%A_%a.out
set -euo pipefail
: "${MIREWIND:?the mirewind program}" "${SIM_DIR:?the shared folder}"
: "${SIM_SESSIONS:?sessions in all}" "${SIM_SHARDS:?shards in all}"
shard="$SLURM_ARRAY_TASK_ID"
out="$SIM_DIR/shard-$shard-of-$SIM_SHARDS.sqlite"
# A task run again after a failure goes on where it stopped.
resume=()
[ -e "$out" ] && resume=(--resume)
# shellcheck disable=SC2086 # SIM_ARGS holds several options
exec "$MIREWIND" ${MIREWIND_ARGS:-} sim --sessions "$SIM_SESSIONS" --seed-from "${SIM_SEED_FROM:-1}" \
  --shard "$shard/$SIM_SHARDS" --jobs "${SLURM_CPUS_PER_TASK:-1}" ${SIM_ARGS:-} \
  --out "$out" "${resume[@]}"
