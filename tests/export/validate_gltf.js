// Runs the Khronos glTF-Validator (the npm package gltf-validator) on each
// .glb or .gltf file named, resources beside a .gltf included, and prints one
// line per file with its counts of errors, warnings, infos and hints, the
// codes of the errors and warnings after it, then a total. Exits 1 if any
// file has an error or a warning, or cannot be read or validated; infos and
// hints are allowed.
//
//   NODE_PATH=DIR/node_modules node validate_gltf.js FILE...
//   ... | node validate_gltf.js -          (the paths one per line on stdin)
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

function pathsFromArguments() {
    const args = process.argv.slice(2);
    if (args.length === 1 && args[0] === '-') {
        return fs.readFileSync(0, 'utf8').split('\n').filter((line) => line !== '');
    }
    return args;
}

async function validate(file) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    return validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0,
        writeTimestamp: false,
        externalResourceFunction: (uri) =>
            fs.promises.readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))),
    });
}

async function main() {
    const files = pathsFromArguments();
    if (files.length === 0) {
        console.error('usage: validate_gltf.js FILE... | validate_gltf.js - (paths on stdin)');
        return 2;
    }
    const total = { files: 0, failed: 0, errors: 0, warnings: 0, infos: 0, hints: 0 };
    const codes = new Map();
    for (const file of files) {
        let issues;
        try {
            issues = (await validate(file)).issues;
        } catch (error) {
            console.log(`${file}: not validated: ${error}`);
            total.failed += 1;
            continue;
        }
        total.files += 1;
        total.errors += issues.numErrors;
        total.warnings += issues.numWarnings;
        total.infos += issues.numInfos;
        total.hints += issues.numHints;
        console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
            `${issues.numInfos} infos, ${issues.numHints} hints`);
        // Severity 0 is an error, 1 a warning, 2 an info, 3 a hint.
        for (const message of issues.messages) {
            if (message.severity <= 1) {
                console.log(`  ${message.severity === 0 ? 'error' : 'warning'} ${message.code} ` +
                    `at ${message.pointer || message.offset}: ${message.message}`);
            }
            codes.set(message.code, (codes.get(message.code) || 0) + 1);
        }
    }
    const byCode = [...codes].sort().map(([code, count]) => `${code} ${count}`).join(', ');
    console.log(`validated ${total.files} files (${total.failed} not validated): ` +
        `${total.errors} errors, ${total.warnings} warnings, ${total.infos} infos, ` +
        `${total.hints} hints${byCode ? `; ${byCode}` : ''}`);
    return total.failed === 0 && total.errors === 0 && total.warnings === 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (error) => {
    console.error(error);
    process.exit(2);
});
