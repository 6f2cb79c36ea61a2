// The site's offline copy, one version of it at a time: what the service
// worker (sw.js) does, as plain functions of the caches, the network and
// the list of the site's files with their SHA-256 hashes, so that the tests
// run it under Node with caches and a network of their own.
//
// A version is the list's own hash: a new build of any file makes a new
// list, a new sw.js and a new cache. The copy is filled whole at install,
// every file checked against its hash (a file cut short or from another
// build is refused, and with it the whole version: the copy that was there
// stays). The site's own files are answered from the copy at once, with
// or without a query on their address; what the copy does not hold goes to
// the network, which is given NETWORK_MS before the copy's nearest answer
// is taken instead.
(function(root, make) {
  'use strict';
  var api = make();
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.VardholmOffline = api;
  }
})(typeof self !== 'undefined' ? self : this, function() {
  'use strict';

  var NETWORK_MS = 3000;
  var PREFIX = 'vardholm-';

  function hex(buffer) {
    var bytes = new Uint8Array(buffer), out = '';
    for (var i = 0; i < bytes.length; ++i) out += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return out;
  }

  // env: {version, files: {name: sha256}, scope (the site's address, ending
  // in "/"), caches, fetch, subtle (crypto.subtle), setTimeout, clearTimeout}.
  function OfflineCopy(env) {
    this.env = env;
    this.cacheName = PREFIX + env.version;
  }

  // The site's file an address names, without its query or fragment: a
  // name of the list ("" for the page itself, kept as "./"), or null for
  // any other address.
  OfflineCopy.prototype.fileOf = function(url) {
    var scope = this.env.scope, address = String(url).split('#')[0].split('?')[0];
    if (address.indexOf(scope) !== 0) return null;
    var name = address.slice(scope.length);
    if (name === '' || name === 'index.html') return Object.prototype.hasOwnProperty.call(this.env.files, './') ? './' : null;
    return Object.prototype.hasOwnProperty.call(this.env.files, name) ? name : null;
  };

  // Fetches one file of the list from the network and checks it whole:
  // a full answer whose bytes have the listed hash. Resolves to the
  // response to keep, or rejects with what was wrong.
  OfflineCopy.prototype.fetchChecked = function(name) {
    var env = this.env, want = env.files[name];
    return env.fetch(env.scope + (name === './' ? '' : name), {cache: 'no-cache'}).then(function(response) {
      if (response.status !== 200) throw new Error(name + ': HTTP ' + response.status);
      var type = response.headers.get('Content-Type');
      return response.arrayBuffer().then(function(bytes) {
        return env.subtle.digest('SHA-256', bytes).then(function(digest) {
          if (hex(digest) !== want) throw new Error(name + ': not the listed file (' + bytes.byteLength + ' bytes)');
          var headers = {};
          if (type) headers['Content-Type'] = type;
          return new Response(bytes, {status: 200, headers: headers});
        });
      });
    });
  };

  // Fills this version's cache with every file of the list, each checked;
  // one file that fails fails the version, and its cache is dropped.
  OfflineCopy.prototype.install = function() {
    var self = this, env = this.env, names = Object.keys(env.files);
    return Promise.all(names.map(function(name) { return self.fetchChecked(name); })).then(function(responses) {
      return env.caches.open(self.cacheName).then(function(cache) {
        return Promise.all(names.map(function(name, i) {
          return cache.put(env.scope + (name === './' ? '' : name), responses[i]);
        }));
      });
    }).catch(function(error) {
      return env.caches.delete(self.cacheName).then(function() { throw error; });
    });
  };

  // Drops every other version's cache.
  OfflineCopy.prototype.activate = function() {
    var name = this.cacheName, env = this.env;
    return env.caches.keys().then(function(names) {
      return Promise.all(names.filter(function(n) { return n.indexOf(PREFIX) === 0 && n !== name; })
        .map(function(n) { return env.caches.delete(n); }));
    });
  };

  // The network's answer, or a rejection after NETWORK_MS.
  OfflineCopy.prototype.network = function(request) {
    var env = this.env;
    return new Promise(function(resolve, reject) {
      var timer = env.setTimeout(function() { reject(new Error('the network took too long')); }, NETWORK_MS);
      env.fetch(request).then(function(response) {
        env.clearTimeout(timer);
        resolve(response);
      }, function(error) {
        env.clearTimeout(timer);
        reject(error);
      });
    });
  };

  // The answer to a GET of an address: the site's files from this
  // version's copy at once (the network only where the copy lacks one);
  // any other address from the network, or from the copy where the network
  // fails or is slow. Resolves to a Response, or null for "no answer".
  OfflineCopy.prototype.answer = function(request) {
    var self = this, env = this.env, name = this.fileOf(request.url);
    var cached = env.caches.open(this.cacheName).then(function(cache) {
      return name !== null ? cache.match(env.scope + (name === './' ? '' : name))
                           : cache.match(request, {ignoreSearch: true});
    }).then(function(hit) { return hit || null; });
    if (name !== null) {
      return cached.then(function(hit) {
        return hit || self.network(request).catch(function() { return null; });
      });
    }
    return this.network(request).catch(function() { return cached; });
  };

  return {NETWORK_MS: NETWORK_MS, PREFIX: PREFIX, hex: hex, OfflineCopy: OfflineCopy};
});
