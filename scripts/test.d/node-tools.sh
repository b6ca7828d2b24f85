# Sourced by the front-end stages: checks Node and installs the locked test
# tools (playwright-core, from package-lock.json through `npm ci`) when they
# are missing or differ from the lock file. Node 18.20 (Debian 12's own) and
# Node 20 are the versions the front-end tests are run on.
node_version=$(node -p 'process.versions.node' 2>/dev/null || true)
IFS=. read -r node_major node_minor _ <<<"${node_version:-0.0.0}"
if [ "$node_major" -lt 18 ] || { [ "$node_major" -eq 18 ] && [ "$node_minor" -lt 20 ]; }; then
  echo "$stage: Node.js 18.20 or later is needed (found ${node_version:-none}; scripts/setup.sh installs Debian's)" >&2
  exit 1
fi
node_flags=()
if [ "$node_major" -ge 21 ] || { [ "$node_major" -eq 20 ] && [ "$node_minor" -ge 11 ]; }; then
  node_flags+=(--disable-warning=ExperimentalWarning)
fi

if ! npm ls --depth=0 >/dev/null 2>&1; then
  echo "$stage: installing the locked npm packages (npm ci)" >&2
  npm ci --no-audit --no-fund --loglevel=error
fi
