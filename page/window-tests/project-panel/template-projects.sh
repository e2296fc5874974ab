# Real projects for window tests, made from the create-vite templates in the page's node_modules.
# Source this file, then:
#
#     template_project TEMPLATE DIR [lock=FILE]... [tauri] [scripts=N]
#
# copies template-TEMPLATE into DIR (its _gitignore renamed to .gitignore), touches each lock
# FILE (pnpm-lock.yaml, yarn.lock, bun.lockb, bun.lock), adds a src-tauri folder, and with
# scripts=N pads package.json's scripts with made-up ones until it holds N.
#
#     template_projects ROOT
#
# makes the set the panel's layout tests use under ROOT and prints one folder a line, in the order
# to hand them to --pick.
_template_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../node_modules/create-vite" && pwd)

template_project() {
    local template=$1 dir=$2
    shift 2
    [ -d "$_template_dir/template-$template" ] || { echo "no create-vite template $template" >&2; return 1; }
    mkdir -p "$dir"
    cp -R "$_template_dir/template-$template/." "$dir/"
    [ -e "$dir/_gitignore" ] && mv "$dir/_gitignore" "$dir/.gitignore"
    local option
    for option in "$@"; do
        case $option in
            lock=*) : >"$dir/${option#lock=}" ;;
            tauri) mkdir -p "$dir/src-tauri" && printf '[package]\nname = "app"\n' >"$dir/src-tauri/Cargo.toml" ;;
            scripts=*)
                jq --argjson count "${option#scripts=}" '
                    .scripts as $own
                    | .scripts = ($own + ([range(0; [$count - ($own | length), 0] | max)]
                        | map({key: "task:\(. + 1)", value: "echo \(. + 1)"}) | from_entries))' \
                    "$dir/package.json" >"$dir/package.json.new" && mv "$dir/package.json.new" "$dir/package.json" ;;
            *) echo "template_project: unknown option $option" >&2; return 1 ;;
        esac
    done
}

# A folder name of 120 characters.
template_long_name=quillmere-app-with-a-folder-name-long-enough-to-push-a-header-off-the-screen-in-any-window-a-user-is-likely-to-have-open

template_projects() {
    local root=$1
    template_project vanilla "$root/vanilla-app" &&
        template_project react-ts "$root/react-ts-app" &&
        template_project svelte "$root/svelte-pnpm-app" lock=pnpm-lock.yaml &&
        template_project vue "$root/vue-yarn-app" lock=yarn.lock &&
        template_project preact "$root/preact-bun-app" lock=bun.lockb &&
        template_project solid "$root/solid-bun-app" lock=bun.lock &&
        template_project react "$root/react-tauri-app" tauri &&
        template_project vanilla-ts "$root/forty-scripts-app" scripts=40 &&
        template_project react "$root/twelve-scripts-app" tauri scripts=12 &&
        template_project svelte-ts "$root/$template_long_name" &&
        template_project vue-ts "$root/日本語のプロジェクト" &&
        template_project lit "$root/my vite app" || return 1
    printf '%s\n' "$root/vanilla-app" "$root/react-ts-app" "$root/svelte-pnpm-app" "$root/vue-yarn-app" \
        "$root/preact-bun-app" "$root/solid-bun-app" "$root/react-tauri-app" "$root/forty-scripts-app" "$root/twelve-scripts-app" \
        "$root/$template_long_name" "$root/日本語のプロジェクト" "$root/my vite app"
}
