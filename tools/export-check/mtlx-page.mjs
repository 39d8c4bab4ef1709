// Loads every MaterialX document of /list.json through the MaterialX
// package's three.js loader: each of its materials must become a MaterialX
// material without a word from the loader, with every value and image of
// the document in its shader. One <li class="problem"> per problem; the state line says
// "done D documents, M materials, P problems".
import { readDocument, materialsOf, makeMaterial, checkParameters } from './mtlx-three.mjs';

const state = document.getElementById('state');
const out = document.getElementById('out');
const report = (text) => {
  const li = document.createElement('li');
  li.className = 'problem';
  li.textContent = text;
  out.appendChild(li);
};
try {
  const { documents } = await (await fetch('/list.json')).json();
  let materials = 0;
  let problems = 0;
  for (const { url, label } of documents) {
    let doc;
    try {
      doc = await readDocument(url);
    } catch (e) {
      report(`${label}: ${e.message}`);
      ++problems;
      continue;
    }
    const list = materialsOf(doc);
    if (list.length === 0) {
      report(`${label}: no material`);
      ++problems;
    }
    for (const { name } of list) {
      ++materials;
      const made = await makeMaterial(doc, name);
      const found = [...made.problems, ...checkParameters(doc, name, made)];
      made.material.dispose();
      for (const text of found) report(`${label}: ${text}`);
      problems += found.length;
    }
  }
  state.textContent = `done ${documents.length} documents, ${materials} materials, ${problems} problems`;
} catch (e) {
  state.textContent = `failed: ${e && e.message ? e.message : e}`;
}
